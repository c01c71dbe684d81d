/*
 * Runs the peer program twice, without and then with --hears, and turns the CPU time and switches
 * of its threads into rates over the span. Each run starts its own child, waits for Qt's reader
 * threads, lets it settle, then reads the counters on either side of a sleep. A run that cannot be
 * measured throws, so figures are returned only when both succeed.
 */
#include "bench/QtWaylandFloor.h"

#include "harness/ProcessFigures.h"

#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr const char* PeerThread = "qt_wayland_peer";
constexpr const char* ReaderThread = "WaylandEventThr";
constexpr auto ShowTimeout = std::chrono::seconds(10);
constexpr auto SettleSpan = std::chrono::milliseconds(1500);
// Hearing once a tick, Qt's readers wake more than 60 times a second; waking alone, never.
constexpr double ReaderWakesHearing = 30.0;
constexpr double Percent = 100.0;

QtPeerFigures MeasurePeer(const StartClient& start, bool hears, std::chrono::milliseconds span)
{
    const std::string program = CYKLOBUCH_QT_WAYLAND_PEER;
    if (program.empty())
        throw std::runtime_error("qt_wayland_peer is not built (Debian: libwayland-dev, qt6-base-private-dev)");
    std::vector<std::string> argv{program};
    if (hears)
        argv.emplace_back("--hears");
    const std::unique_ptr<ChildProcess> peer = start(argv);
    // Qt starts its readers once it has met the compositor.
    if (!PollUntil([&] { return ThreadCpuTimes(peer->Pid()).contains(ReaderThread) || !peer->Running(); },
                   ShowTimeout)
        || !peer->Running())
        throw std::runtime_error("qt_wayland_peer did not start on the compositor");
    // Keeps the work of starting up out of the first readings.
    std::this_thread::sleep_for(SettleSpan);
    const auto cpuBefore = ThreadCpuTimes(peer->Pid());
    const auto switchesBefore = ThreadSwitches(peer->Pid());
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    const auto cpuAfter = ThreadCpuTimes(peer->Pid());
    const auto switchesAfter = ThreadSwitches(peer->Pid());
    // Divides by the time that really passed, since a sleep may last longer than asked.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    if (!peer->Running())
        throw std::runtime_error("qt_wayland_peer ended before it was measured");
    QtPeerFigures figures;
    double readerWakes = 0.0;
    for (const auto& [thread, onCpu] : cpuAfter) {
        const auto earlier = cpuBefore.find(thread);
        // Percent of one core: 0.03 s more over 2 s gives 1.5. A name missing from the first
        // reading counts from zero.
        const double share
            = (onCpu - (earlier != cpuBefore.end() ? earlier->second : std::chrono::duration<double>{})).count()
              / seconds * Percent;
        // The total takes in every thread, so it can exceed window and readers together.
        figures.cpu += share;
        if (thread == PeerThread)
            figures.window += share;
        else if (thread == ReaderThread)
            figures.readers += share;
    }
    for (const auto& [thread, count] : switchesAfter) {
        const auto earlier = switchesBefore.find(thread);
        const double perSecond
            = static_cast<double>(count - (earlier != switchesBefore.end() ? earlier->second : 0)) / seconds;
        figures.wakeups += perSecond;
        if (thread == ReaderThread)
            readerWakes += perSecond;
    }
    // Without this check, a run in which no events arrived would pass for a hearing one. Over 2 s,
    // 120 reader switches make 60 a second and pass, while 50 make 25 and throw.
    if (hears && readerWakes < ReaderWakesHearing)
        throw std::runtime_error("qt_wayland_peer heard nothing from the compositor");
    return figures;
}

}  // namespace

QtFloorFigures MeasureQtFloor(const StartClient& start, std::chrono::milliseconds span)
{
    QtFloorFigures figures;
    figures.waking = MeasurePeer(start, false, span);
    figures.hearing = MeasurePeer(start, true, span);
    return figures;
}
