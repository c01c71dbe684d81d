/*
 * Runs the demo through the caller's start function, waits until it shows frames and settles, then
 * takes the growth of the present counter and of the compositor's CPU time over the span. The
 * counter does not tell clients apart, so nothing else may be drawing meanwhile.
 */
#include "bench/ShmDemo.h"

#include "harness/ProcessFigures.h"

#include <stdexcept>
#include <thread>

namespace {

constexpr const char* ShmDemoBinary = "/usr/bin/weston-presentation-shm";
constexpr auto ShowTimeout = std::chrono::seconds(10);
constexpr std::uint64_t FramesToCallItShown = 30;
constexpr auto SettleSpan = std::chrono::milliseconds(1000);

}  // namespace

ShmDemoFigures MeasureShmDemo(const StartClient& start, pid_t compositor, const CallCounter& presents,
                              std::chrono::milliseconds span)
{
    if (!std::filesystem::exists(ShmDemoBinary))
        throw std::runtime_error("weston-presentation-shm is not installed (Debian: weston)");
    const std::uint64_t before = presents.Count();
    const std::unique_ptr<ChildProcess> demo = start({ShmDemoBinary});
    // An early exit ends the wait at once, and the second check tells it from success.
    if (!PollUntil([&] { return presents.Count() >= before + FramesToCallItShown || !demo->Running(); }, ShowTimeout)
        || !demo->Running())
        throw std::runtime_error("weston-presentation-shm shows no frames");
    std::this_thread::sleep_for(SettleSpan);
    const std::uint64_t framesBefore = presents.Count();
    const auto compositorBefore = CpuTime(compositor);
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    // The sleep may overrun, so the rates divide by the time really passed. With 0.5 s of CPU in 5
    // s, the compositor's figure is 10.
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    ShmDemoFigures figures;
    figures.frameRate = static_cast<double>(presents.Count() - framesBefore) / wall.count();
    figures.compositorCpu = (CpuTime(compositor) - compositorBefore) / wall * 100.0;
    if (!demo->Running())
        throw std::runtime_error("weston-presentation-shm ended before it was measured");
    return figures;
}
