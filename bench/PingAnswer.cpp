#include "bench/PingAnswer.h"

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <random>

namespace {

using namespace std::chrono_literals;

constexpr auto AnswerTimeout = 1000ms;
// Between asks, a random part of a period on top, so that they fall on every phase of the frames.
constexpr auto AskGap = 100ms;
constexpr std::uint32_t GapSeed = 31;

}  // namespace

PingAnswers MeasurePingAnswers(XServer& server, const Game& program, int asks)
{
    using Clock = std::chrono::steady_clock;
    Display* display = server.Connection();
    const Window window = program.MainWindow();
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    long serial = 0;
    std::optional<Clock::time_point> answered;
    // The answer goes to the root window: Qt sends it for the root's own structure, SDL for its substructure.
    XWindowAttributes root{};
    XGetWindowAttributes(display, server.Root(), &root);
    XSelectInput(display, server.Root(), root.your_event_mask | StructureNotifyMask | SubstructureNotifyMask);
    const int listener = server.Listen([&](const XEvent& event) {
        const XClientMessageEvent& message = event.xclient;
        if (event.type == ClientMessage && message.message_type == protocols
            && static_cast<Atom>(message.data.l[0]) == ping && message.data.l[1] == serial && !answered)
            answered = Clock::now();  // read as soon as it comes
    });
    std::mt19937 generator(GapSeed);
    std::uniform_int_distribution<int> jitter(0, static_cast<int>(1000.0 / server.RefreshRate()));
    PingAnswers answers;
    for (int i = 0; i < asks; ++i) {
        server.Pump(AskGap + std::chrono::milliseconds(jitter(generator)));
        answered.reset();
        ++serial;
        XEvent ask{};
        ask.xclient.type = ClientMessage;
        ask.xclient.window = window;
        ask.xclient.message_type = protocols;
        ask.xclient.format = 32;
        ask.xclient.data.l[0] = static_cast<long>(ping);
        ask.xclient.data.l[1] = serial;  // stands for the timestamp, which the answer carries back
        ask.xclient.data.l[2] = static_cast<long>(window);
        const Clock::time_point asked = Clock::now();
        XSendEvent(display, window, False, NoEventMask, &ask);
        XFlush(display);
        if (server.PumpUntil([&] { return answered.has_value(); }, AnswerTimeout))
            answers.milliseconds.push_back(std::chrono::duration<double, std::milli>(*answered - asked).count());
        else
            ++answers.unanswered;
    }
    server.Unlisten(listener);
    XSelectInput(display, server.Root(), root.your_event_mask);
    return answers;
}
