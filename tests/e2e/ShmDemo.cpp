/*
 * Runs weston's demo client on an already running weston and turns X damage events on weston's
 * output, together with weston's CPU time, into a frame rate and a load. Events arrive only while
 * the server is pumped, so the listener is in place before the first pump.
 */
#include "ShmDemo.h"

#include "ChildProcess.h"
#include "Game.h"
#include "Weston.h"
#include "XServer.h"

#include <X11/extensions/Xdamage.h>

#include <stdexcept>
#include <vector>

namespace {

constexpr const char* ShmDemoBinary = "/usr/bin/weston-simple-shm";
constexpr auto SettleSpan = std::chrono::milliseconds(1500);  // its window shown and placed

}  // namespace

ShmDemoFigures MeasureShmDemo(XServer& server, const Weston& weston, const std::filesystem::path& workDir,
                              std::chrono::milliseconds span)
{
    if (!std::filesystem::exists(ShmDemoBinary))
        throw std::runtime_error("weston-simple-shm is not installed (Debian: weston)");
    const auto runtime = workDir / "shm-demo-runtime";
    MakePrivateFolder(runtime);
    ChildOptions options;
    options.environment = {"XDG_RUNTIME_DIR=" + runtime.string(), "WAYLAND_DISPLAY=" + weston.Socket().string()};
    ChildProcess demo({ShmDemoBinary}, options);

    // Only the demo's window changes on weston's desktop, so each repaint of the output is one of its frames.
    std::vector<Time> repaints;
    // Raw rectangles are reported one event each, with no need to subtract the damage between
    // repaints.
    const Damage damage = XDamageCreate(server.Connection(), weston.Output(), XDamageReportRawRectangles);
    const int listener = server.Listen([&](const XEvent& event) {
        if (event.type != server.DamageEventBase() + XDamageNotify)
            return;
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        // One repaint can raise several events, so those closer than SameFrameMs to the last one
        // kept count as the same frame.
        if (notify.drawable == weston.Output() && (repaints.empty() || notify.timestamp - repaints.back() >= SameFrameMs))
            repaints.push_back(notify.timestamp);
    });
    server.Pump(SettleSpan);
    // Repaints from the settling time are already in the list and are subtracted below.
    const std::size_t framesBefore = repaints.size();
    const auto westonBefore = CpuTime(weston.Pid());
    const auto wallBefore = std::chrono::steady_clock::now();
    server.Pump(span);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    ShmDemoFigures figures;
    // Divides by the time measured, not the span asked for: 120 repaints in 2 s give 60.
    figures.frameRate = static_cast<double>(repaints.size() - framesBefore) / wall.count();
    // CPU time over wall time: 0.5 s in 2 s gives 25.
    figures.westonCpu = (CpuTime(weston.Pid()) - westonBefore) / wall * 100.0;
    // The listener holds a reference to the local list, so it must go before this returns.
    server.Unlisten(listener);
    XDamageDestroy(server.Connection(), damage);
    if (!demo.Running())
        throw std::runtime_error("weston-simple-shm ended before it was measured");
    return figures;
}
