#include "bench/SteeringLatency.h"

#include "harness/Scene.h"
#include "harness/XWindows.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <random>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Between presses: long enough for the last one's release to be read and shown,
// plus a random part of a period, so that presses fall on every phase of the frames.
constexpr auto PressGap = 200ms;
constexpr auto AnswerTimeout = 1000ms;
constexpr auto StemRetry = 20ms;
constexpr int StemAttempts = 25;
constexpr std::uint32_t JitterSeed = 14;
// The presses keep the handlebars about here: well clear of the clamp at -20, and
// left of where the dogs and the dropping come down the road.
constexpr int Lane = 40;
// Where the dogs come down the road: there the front wheel runs over one now and then.
constexpr int DogLaneLeft = 250;
constexpr int DogLaneRight = 300;
// Farther than this from a lane's middle the key is held, nearer it is tapped.
constexpr int HeldSteeringAtLeast = 60;
constexpr int SteeringMoves = 20;
constexpr auto ToLaneTimeout = 3000ms;
// The picture's rows the stem is read from, unlifted: Scene's BikeX reads inside them.
constexpr int StemTop = 410;
constexpr int StemBottom = 460;
constexpr int RepaintTop = 400;

struct LaterFrame {
    int damageEvent;
    Window window;
    int top;
    Time after;
    bool found = false;
};

// Does a repaint of the stem's rows by a later frame wait in the queue? The
// predicate leaves every event there.
Bool IsLaterFrame(Display*, XEvent* event, XPointer argument)
{
    auto* wanted = reinterpret_cast<LaterFrame*>(argument);
    if (event->type == wanted->damageEvent) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(*event);
        wanted->found |= damage.drawable == wanted->window && damage.area.y + damage.area.height > wanted->top
            && damage.timestamp - wanted->after >= SameFrameMs;
    }
    return False;
}

}  // namespace

SteeringLatency::SteeringLatency(XServer& server, Game& game, Keyboard& keys)
    : server_(server), game_(game), keys_(keys)
{
    Display* display = server_.Connection();
    int firstEvent = 0;
    int firstError = 0;
    int major = 2;
    int minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &inputOpcode_, &firstEvent, &firstError)
        || XIQueryVersion(display, &major, &minor) != Success)
        throw std::runtime_error("the X server has no XInput 2, which times the key presses");
    // Raw key events reach the root window whoever has the focus, with the server's time of the press.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllMasterDevices, sizeof(bits), bits};
    XISelectEvents(display, server_.Root(), &mask, 1);
    XSync(display, False);
    pictureArea_ = game_.PictureArea();
    ratio_ = std::max(pictureArea_.width() / PictureWidth, 1);
    listener_ = server_.Listen([this](const XEvent& event) { OnEvent(event); });
}

SteeringLatency::~SteeringLatency()
{
    server_.Unlisten(listener_);
}

std::optional<int> SteeringLatency::ReadStem() const
{
    // Only the stem's rows, so that the frame read is the one just shown; at a
    // higher pixel ratio, one device pixel of each picture pixel.
    const QRect& area = pictureArea_;
    const QImage rows = Grab(server_.Connection(), game_.MainWindow(),
                             QRect(area.left(), area.top() + StemTop * ratio_, area.width(), (StemBottom - StemTop) * ratio_));
    QImage picture(PictureWidth, PictureHeight, QImage::Format_RGB32);
    picture.fill(Colour::Road);
    for (int y = StemTop; y < StemBottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < PictureWidth; ++x)
            line[x] = rows.pixel(x * ratio_, (y - StemTop) * ratio_);
    }
    return BikeX(picture, 0);
}

void SteeringLatency::OnEvent(const XEvent& event)
{
    if (!timing_)
        return;
    if (event.type == GenericEvent && event.xcookie.extension == inputOpcode_ && event.xcookie.evtype == XI_RawKeyPress
        && event.xcookie.data != nullptr) {
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        if (!pressedAt_ && static_cast<unsigned int>(raw->detail) == keyCode_)
            pressedAt_ = raw->time;
        return;
    }
    if (event.type == server_.DamageEventBase() + XDamageNotify)
        OnRepaint(event);
}

void SteeringLatency::OnRepaint(const XEvent& event)
{
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
    const int pictureTop = pictureArea_.top();
    // Repaints sent before the press are of no interest, nor those above the handlebars.
    if (!pressedAt_ || answer_ != Answer::Waiting || damage.drawable != game_.MainWindow()
        || damage.area.y + damage.area.height <= pictureTop + RepaintTop * ratio_)
        return;
    const std::optional<int> stem = ReadStem();
    LaterFrame later{server_.DamageEventBase() + XDamageNotify, game_.MainWindow(), pictureTop + RepaintTop * ratio_,
                     damage.timestamp};
    XEvent ignored;
    XCheckIfEvent(server_.Connection(), &ignored, IsLaterFrame, reinterpret_cast<XPointer>(&later));
    const bool repaintedSince = later.found;
    if (!stem) {
        answer_ = Answer::Unreadable;
    } else if (*stem != stemBefore_) {
        // With a later frame's repaint of the stem queued, the rows read may show that frame already.
        answer_ = repaintedSince ? Answer::Unreadable : Answer::Moved;
        answeredAt_ = damage.timestamp;
    }
}

void SteeringLatency::MoveToLane()
{
    SteerInto(LeftmostBikeX, Lane);
}

void SteeringLatency::MoveToDogLane()
{
    SteerInto(DogLaneLeft, DogLaneRight);
}

int SteeringLatency::StemNow()
{
    for (int attempt = 0; attempt < StemAttempts; ++attempt) {
        if (const std::optional<int> stem = ReadStem())
            return *stem;
        server_.Pump(StemRetry);
    }
    throw std::runtime_error("the handlebar stem stays hidden");
}

void SteeringLatency::SteerInto(int leftmost, int rightmost)
{
    // Held across most of the way, then tapped: a step or two follows each release.
    const int middle = (leftmost + rightmost) / 2;
    for (int move = 0; move < SteeringMoves; ++move) {
        const int at = StemNow();
        if (at >= leftmost && at <= rightmost)
            return;
        const bool right = at < leftmost;
        const KeySym key = right ? XK_Right : XK_Left;
        if (std::abs(middle - at) > HeldSteeringAtLeast) {
            const int stopAt = right ? middle - HeldSteeringAtLeast / 2 : middle + HeldSteeringAtLeast / 2;
            HeldKey held(keys_, key);
            server_.PumpUntil(
                [&] {
                    const std::optional<int> stem = ReadStem();
                    return stem && (right ? *stem >= stopAt : *stem <= stopAt);
                },
                ToLaneTimeout);
        } else {
            keys_.Tap(key);
        }
        server_.Pump(StemRetry * 5);
    }
    throw std::runtime_error("the handlebars never came to rest in their lane");
}

SteeringLatency::Figures SteeringLatency::Measure(int timed)
{
    Display* display = server_.Connection();
    std::mt19937 generator(JitterSeed);
    std::uniform_int_distribution<int> jitter(0, static_cast<int>(1000.0 / server_.RefreshRate()));
    Figures figures;
    MoveToLane();
    while (static_cast<int>(figures.milliseconds.size()) < timed && figures.presses < 2 * timed) {
        server_.Pump(PressGap + std::chrono::milliseconds(jitter(generator)));
        const int stem = StemNow();
        const KeySym key = stem < Lane ? XK_Right : XK_Left;
        keyCode_ = XKeysymToKeycode(display, key);
        stemBefore_ = stem;
        pressedAt_.reset();
        answer_ = Answer::Waiting;
        timing_ = true;
        ++figures.presses;
        keys_.Down(key);
        server_.PumpUntil([this] { return answer_ != Answer::Waiting; }, AnswerTimeout);
        keys_.Up(key);
        timing_ = false;
        if (answer_ == Answer::Moved)
            figures.milliseconds.push_back(static_cast<double>(answeredAt_ - *pressedAt_));
        else if (answer_ == Answer::Unreadable)
            ++figures.unreadable;
        else
            ++figures.unanswered;
    }
    return figures;
}
