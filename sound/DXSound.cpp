#include "sound/DXSound.h"

#include "sound/AlsaMessages.h"
#include "sound/MixerDevice.h"

#include <algorithm>

#include <SDL.h>

namespace {

using Clock = std::chrono::steady_clock;

template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Clang 14 does not deduce an aggregate's arguments by itself.
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

TDXSound::TDXSound(std::chrono::milliseconds quietBeforeSleep) : quietBeforeSleep_(quietBeforeSleep) {}

TDXSound::~TDXSound()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TDXSound::Open()
{
    const std::lock_guard lock(mutex_);
    if (opening_ != Opening::NotStarted)
        return;
    opening_ = Opening::Started;
    // SDL would otherwise take over SIGINT and SIGTERM, and Ctrl+C would no longer end the game.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SilenceAlsaMessages();
    // Every wake lists the devices anew, and nobody takes SDL's events: they would pile up.
    SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
    SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
    thread_ = std::thread([this] {
        Run();
        // SDL keeps data of its own (its error text) for a thread it did not start, until told.
        SDL_TLSCleanup();
    });
}

bool TDXSound::Initialized()
{
    std::unique_lock lock(mutex_);
    if (opening_ == Opening::NotStarted)
        return false;
    changed_.wait(lock, [this] { return opening_ != Opening::Started; });
    return opening_ == Opening::Opened;
}

void TDXSound::SetMuted(bool muted)
{
    Ask(Mute{muted});
}

std::size_t TDXSound::Add(std::span<const std::uint8_t> wav)
{
    std::size_t number = 0;
    {
        const std::lock_guard lock(mutex_);
        number = recordings_++;
        requests_.emplace_back(Keep{{wav.begin(), wav.end()}});
    }
    changed_.notify_all();
    return number;
}

void TDXSound::Play(std::size_t recording)
{
    Ask(Start{recording});
}

int TDXSound::Playing()
{
    std::unique_lock lock(mutex_);
    if (opening_ == Opening::NotStarted)
        return 0;
    requests_.emplace_back(Count{});
    changed_.notify_all();
    WaitUntilServed(lock);
    return playing_;
}

void TDXSound::Ask(Request request)
{
    {
        const std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    changed_.notify_all();
}

void TDXSound::WaitUntilServed(std::unique_lock<std::mutex>& lock)
{
    changed_.wait(lock, [this] { return stopping_ || (requests_.empty() && !serving_); });
}

void TDXSound::Run()
{
    MixerDevice device;
    std::vector<WaveImage> recordings;
    bool muted = false;
    // The first opening tells whether the machine has a device at all; without one, no play
    // tries again.
    const bool present = device.Open(muted);
    Clock::time_point quietFrom = Clock::now();
    awake_ = present;

    std::unique_lock lock(mutex_);
    opening_ = present ? Opening::Opened : Opening::Failed;
    changed_.notify_all();
    const auto pending = [this] { return stopping_ || !requests_.empty(); };
    for (;;) {
        // Awake, the thread looks again only once the last play has ended and the quiet has lasted.
        if (device.IsOpen())
            changed_.wait_until(lock, quietFrom + quietBeforeSleep_, pending);
        else
            changed_.wait(lock, pending);
        if (stopping_)
            return;
        std::vector<Request> batch = std::move(requests_);
        requests_.clear();
        serving_ = true;
        lock.unlock();

        int counted = 0;
        for (Request& request : batch) {
            std::visit(Overloaded{
                           [&](Keep& keep) { recordings.push_back(std::move(keep.wav)); },
                           [&](const Mute& mute) {
                               muted = mute.muted;
                               device.SetMuted(muted);
                           },
                           [&](const Start& start) {
                               if (!present || !device.Open(muted))
                                   return;
                               device.Decode(recordings);
                               quietFrom = std::max(quietFrom, Clock::now() + device.Play(start.recording));
                           },
                           [&](Count) { counted = device.Playing(); },
                       },
                       request);
        }
        if (device.IsOpen() && Clock::now() >= quietFrom + quietBeforeSleep_) {
            // A play may end later than its length says on a machine too busy to mix in time.
            if (device.Playing() == 0)
                device.Close();
            else
                quietFrom = Clock::now();
        }
        // Decoded now, so that a later wake has only the device to open.
        device.Decode(recordings);
        awake_ = device.IsOpen();

        lock.lock();
        playing_ = counted;
        serving_ = false;
        changed_.notify_all();
    }
}

void TDXWaveList::Add(std::span<const std::uint8_t> wav)
{
    items_.push_back(sound_.Add(wav));
}

void TDXWaveList::Play(int index)
{
    if (index < 0 || index >= Count())
        return;
    sound_.Play(items_[static_cast<std::size_t>(index)]);
}
