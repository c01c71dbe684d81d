#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <variant>
#include <vector>

// The sound output. The device is opened, and opened again, on a thread of its own, so that
// neither the first picture nor a frame ever waits for it. It sleeps (SDL's audio let go,
// its mixing thread ended) once nothing has sounded for a while, and wakes for the next play.
// Opening it never fails loudly: without a device, or without a driver, the game simply stays
// silent.
class TDXSound {
public:
    // Long enough that dogs run over in quick succession find it awake; short enough that a
    // pause, a menu or another application's turn lets it sleep almost at once.
    static constexpr std::chrono::milliseconds QuietBeforeSleep{1000};

    explicit TDXSound(std::chrono::milliseconds quietBeforeSleep = QuietBeforeSleep);
    ~TDXSound();
    TDXSound(const TDXSound&) = delete;
    TDXSound& operator=(const TDXSound&) = delete;

    // Starts opening the device and returns at once. Whatever was asked for before, plays
    // included, is done once it is open.
    void Open();
    // Waits for the opening Open started: whether the machine has a device. False before Open.
    bool Initialized();
    // Whether the device is open now, rather than asleep, absent or not yet opened.
    bool Awake() const { return awake_; }

    // Silences the output (while another application is active) without stopping what plays;
    // a device woken while muted wakes muted.
    void SetMuted(bool muted);

    // Keeps a RIFF WAVE image, decoded into the device's format whenever the device opens in
    // a format it was not yet decoded for, and returns its number. One that cannot be read
    // keeps its number and stays silent.
    std::size_t Add(std::span<const std::uint8_t> wav);
    // Starts the recording once from its beginning, centred, at full volume, and returns at
    // once; earlier plays, of it or of any other, go on to their ends.
    void Play(std::size_t recording);
    // Waits until every play asked for so far has started, then counts those still playing.
    int Playing();

private:
    struct Keep {
        std::vector<std::uint8_t> wav;
    };
    struct Start {
        std::size_t recording;
    };
    struct Mute {
        bool muted;
    };
    struct Count {};
    using Request = std::variant<Keep, Start, Mute, Count>;

    void Ask(Request request);
    void Run();
    // Waits until the thread has done every request so far.
    void WaitUntilServed(std::unique_lock<std::mutex>& lock);

    const std::chrono::milliseconds quietBeforeSleep_;
    std::mutex mutex_;  // guards what follows, up to the thread
    std::condition_variable changed_;
    std::vector<Request> requests_;
    std::size_t recordings_ = 0;
    bool serving_ = false;  // the thread is doing a batch of requests
    bool stopping_ = false;
    enum class Opening { NotStarted, Started, Opened, Failed } opening_ = Opening::NotStarted;
    int playing_ = 0;
    std::atomic<bool> awake_ = false;
    std::thread thread_;
};

// The game's recordings, played through one TDXSound, which must outlive the list.
class TDXWaveList {
public:
    explicit TDXWaveList(TDXSound& sound) : sound_(sound) {}

    // Appends a recording; a recording that cannot be loaded keeps its index and stays silent.
    void Add(std::span<const std::uint8_t> wav);
    int Count() const { return static_cast<int>(items_.size()); }

    // Starts the recording once from its beginning, centred, at full volume, and returns at once;
    // earlier plays, of it or of any other, go on to their ends.
    void Play(int index);

private:
    TDXSound& sound_;
    std::vector<std::size_t> items_;  // the sound output's numbers for them
};
