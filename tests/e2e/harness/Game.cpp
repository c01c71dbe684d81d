#include "harness/Game.h"

#include "harness/Pointer.h"
#include "harness/Scene.h"
#include "harness/XWindows.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

constexpr auto WindowTimeout = std::chrono::seconds(30);
constexpr auto FirstFramesTimeout = std::chrono::seconds(30);
constexpr std::size_t FramesToCallItPlaying = 3;
// A window shows its first picture once one of these rows, in tenths of its height, holds more than one colour.
constexpr std::array<int, 3> PictureRowsInTenths{4, 6, 8};
constexpr int Tenths = 10;

bool RowVaries(const QImage& row)
{
    const QRgb first = row.pixel(0, 0);
    for (int x = 1; x < row.width(); ++x) {
        if (row.pixel(x, 0) != first)
            return true;
    }
    return false;
}

}  // namespace

Game::Game(XServer& server, const std::filesystem::path& workDir, const GameEnvironment& environment)
    : server_(server), compositor_(environment.compositor), caption_(environment.caption),
      windowTimeout_(environment.windowTimeout), ratio_(environment.pixelRatio),
      picture_(PictureWidth * ratio_, PictureHeight * ratio_),
      stderrFile_(workDir / "game-stderr.log"), audioFile_(workDir / "game-audio.raw")
{
    const auto home = workDir / "home";
    const auto runtime = workDir / "runtime";
    std::filesystem::create_directories(home);
    MakePrivateFolder(runtime);

    // What a player's session would give it, and nothing from the test's own environment.
    ChildOptions options;
    options.environment = {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(), "LANG=C.UTF-8",
                           "SDL_DISKAUDIOFILE=" + audioFile_.string()};
    if (!environment.audioDriver.empty())
        options.environment.push_back("SDL_AUDIODRIVER=" + environment.audioDriver);
    // On Wayland the game gets no X display at all, so it cannot show itself there instead.
    if (compositor_ != nullptr) {
        options.environment.push_back("WAYLAND_DISPLAY=" + compositor_->Socket().string());
        options.environment.push_back("QT_QPA_PLATFORM=wayland");
    } else if (environment.display) {
        options.environment.push_back("DISPLAY=" + server_.DisplayName());
    }
    options.environment.insert(options.environment.end(), environment.more.begin(), environment.more.end());
#ifdef CYKLOBUCH_LEAK_SUPPRESSIONS
    // Every report ends the game with a non-zero code, undefined behaviour too.
    options.environment.insert(options.environment.end(),
                               {"ASAN_OPTIONS=halt_on_error=1:detect_leaks=1",
                                "LSAN_OPTIONS=suppressions=" CYKLOBUCH_LEAK_SUPPRESSIONS ":print_suppressions=0",
                                "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"});
#endif
    const int scaleFactor = ratio_ / (compositor_ != nullptr ? compositor_->Scale() : 1);
    if (scaleFactor != 1)
        options.environment.push_back("QT_SCALE_FACTOR=" + std::to_string(scaleFactor));
    options.stderrFile = stderrFile_;
    options.stdoutFile = workDir / "game-stdout.log";

    listener_ = server_.Listen([this](const XEvent& event) { OnEvent(event); });
    if (compositor_ != nullptr) {
        window_ = compositor_->Output();
        WatchWindow(window_);
    }
    startedAt_ = std::chrono::steady_clock::now();
    std::vector<std::string> argv{environment.program};
    argv.insert(argv.end(), environment.arguments.begin(), environment.arguments.end());
    process_ = std::make_unique<ChildProcess>(argv, options);
}

Game::~Game()
{
    process_.reset();
    // The compositor goes on showing the last picture for a moment; the next game must not be taken for it.
    if (compositor_ != nullptr) {
        const QRect output(0, 0, server_.Width(), server_.Height());
        const auto gone = [&] {
            try {
                return !PictureOrigin(Grab(server_.Connection(), window_, output), picture_);
            } catch (const std::exception&) {
                return true;  // no output to show it any more
            }
        };
        server_.PumpUntil(gone,
                          std::chrono::duration_cast<std::chrono::milliseconds>(WindowTimeout));
    }
    server_.Unlisten(listener_);
}

void Game::OnEvent(const XEvent& event)
{
    if (event.type == CreateNotify && event.xcreatewindow.parent == server_.Root()) {
        WatchWindow(event.xcreatewindow.window);
        return;
    }
    if (event.type != server_.DamageEventBase() + XDamageNotify)
        return;
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
    auto found = repaints_.find(damage.drawable);
    if (found == repaints_.end())
        return;
    if (compositor_ != nullptr) {
        // The compositor repaints its whole desktop; only what falls on the picture is a frame.
        const QRect area(damage.area.x, damage.area.y, damage.area.width, damage.area.height);
        if (placedPicture_ && area.intersects(*placedPicture_)
            && (found->second.empty() || damage.timestamp - found->second.back() >= SameFrameMs))
            found->second.push_back(damage.timestamp);
        return;
    }
    const int pictureTop = damage.geometry.height - picture_.height();
    if (damage.area.y + damage.area.height <= pictureTop)
        return;  // only the menu bar
    // One request's rectangles come together, all but the last saying that more follow.
    if (damage.drawable == window_ && !damage.more)
        ++updates_;
    std::vector<Time>& times = found->second;
    if (times.empty() || damage.timestamp - times.back() >= SameFrameMs)
        times.push_back(damage.timestamp);
    // Read once a request, when its last rectangle comes, as the probe reads once a report:
    // a read for each rectangle would hold the program's start up behind it.
    if (!firstFrameAt_ && !damage.more && damage.geometry.width == picture_.width())
        NoteFirstFrame(damage.drawable, damage.geometry.height);
}

void Game::WatchWindow(Window window)
{
    // Watched from its creation on, so the very first paint is seen.
    XDamageCreate(server_.Connection(), window, XDamageReportRawRectangles);
    repaints_.emplace(window, std::vector<Time>{});
}

void Game::NoteFirstFrame(Window window, int height)
{
    // Before it, the window shows one colour across: the game's picture is black, and
    // only the menu bar above it is drawn. Read as ../shared/probes/firstframe reads it.
    for (int tenths : PictureRowsInTenths) {
        const QImage row = Grab(server_.Connection(), window, QRect(0, height * tenths / Tenths, picture_.width(), 1));
        if (RowVaries(row)) {
            firstFrameAt_ = std::chrono::steady_clock::now();
            repaintsBeforeFirstFrame_ = repaints_[window].size() - 1;
            return;
        }
    }
}

void Game::WaitUntilShown()
{
    if (compositor_ != nullptr) {
        WaitForWaylandPicture();
        return;
    }
    // Only the server's events are waited for, as ../shared/probes/firstframe waits: a
    // question to the server meanwhile would hold the program's start up behind it.
    if (!server_.PumpUntil([&] { return firstFrameAt_.has_value() || !process_->Running(); },
                           std::chrono::duration_cast<std::chrono::milliseconds>(FirstFramesTimeout))
        || !firstFrameAt_)
        throw std::runtime_error("\"" + caption_ + "\" never showed a picture; stderr: " + ErrorOutput());
}

void Game::WaitUntilPlaying()
{
    if (compositor_ != nullptr) {
        // On Wayland a frame that changed nothing goes nowhere: the paused start scene is all there is to see.
        WaitForWaylandPicture();
        return;
    }
    WaitForX11Window();
    const bool playing = server_.PumpUntil(
        [&] { return firstFrameAt_ && Frames() >= repaintsBeforeFirstFrame_ + FramesToCallItPlaying; },
        std::chrono::duration_cast<std::chrono::milliseconds>(FirstFramesTimeout));
    if (!playing)
        throw std::runtime_error(firstFrameAt_ ? "the game's window shows no frames"
                                               : "the game's window never shows its start scene");
}

void Game::WaitForX11Window()
{
    Display* display = server_.Connection();
    const auto timeout = windowTimeout_;
    const bool shown = server_.PumpUntil(
        [&] {
            for (Window candidate : server_.ClientWindows()) {
                if (WindowPid(display, candidate) == Pid()
                    && (caption_.empty() || WindowName(display, candidate) == caption_) && Viewable(display, candidate)) {
                    window_ = candidate;
                    return true;
                }
            }
            return !process_->Running();
        },
        timeout);
    if (!shown || window_ == None)
        throw std::runtime_error("no window captioned \"" + caption_ + "\" appeared; stderr: "
                                 + ErrorOutput());
    if (!server_.PumpUntil([&] { return FocusedWindow(display) == window_; }, timeout))
        throw std::runtime_error("the game's window never got the keyboard focus");
}

void Game::WaitForWaylandPicture()
{
    // The compositor places the window where it likes, so the start scene is looked for in its whole output.
    Display* display = server_.Connection();
    const QRect output(0, 0, server_.Width(), server_.Height());
    QImage found;
    const bool shown = server_.PumpUntil(
        [&] {
            if (!process_->Running())
                return true;
            found = Grab(display, window_, output);
            const std::optional<QPoint> origin = PictureOrigin(found, picture_);
            if (!origin)
                return false;
            placedPicture_ = QRect(*origin, picture_);
            firstFrameAt_ = std::chrono::steady_clock::now();
            repaintsBeforeFirstFrame_ = Frames();
            return true;
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(WindowTimeout));
    if (!shown || !placedPicture_)
        throw std::runtime_error("the compositor's output never showed the game's start scene; stderr: " + ErrorOutput());
    // A player clicks into the window to play in it: here into the menu bar's empty
    // end, just above the picture. The pointer then rests on the title bar, near the
    // window's top edge; once weston has drawn it there, it hides nothing of the
    // picture any more.
    constexpr QPoint IntoTheMenuBar{-40, -8};
    constexpr int BelowTheWindowsTop = 8;
    constexpr int RowsThePointerCovers = 24;
    const QPoint click = placedPicture_->topRight() + IntoTheMenuBar * ratio_;
    int windowTop = click.y();
    while (windowTop > 0 && !compositor_->ShowsDesktop(found.pixel(click.x(), windowTop - 1)))
        --windowTop;
    Pointer pointer(display);
    pointer.MoveTo(click);
    pointer.Click();
    pointer.MoveTo({click.x(), windowTop + BelowTheWindowsTop * ratio_});
    const QRect top(placedPicture_->topLeft(), QSize(picture_.width(), RowsThePointerCovers * ratio_));
    const QImage beforeTheClick = found.copy(top);
    if (!server_.PumpUntil([&] { return Grab(display, window_, top) == beforeTheClick; },
                           std::chrono::duration_cast<std::chrono::milliseconds>(FirstFramesTimeout)))
        throw std::runtime_error("the compositor's pointer stays over the game's picture");
}

int Game::MenuBarHeight() const
{
    return ClientRect(server_.Connection(), window_).height() - picture_.height();
}

QRect Game::PictureArea() const
{
    if (compositor_ != nullptr) {
        if (!placedPicture_)
            throw std::logic_error("the compositor's output has not shown the game's picture yet");
        return *placedPicture_;
    }
    return {QPoint(0, MenuBarHeight()), picture_};
}

QRect Game::PictureOnScreen() const
{
    return PictureArea().translated(ClientRect(server_.Connection(), window_).topLeft());
}

QImage Game::Picture() const
{
    return Grab(server_.Connection(), window_, PictureArea());
}

QImage Game::LogicalPicture() const
{
    return LogicalPixels(Picture(), ratio_);
}

QImage Game::AbovePicture(int rows) const
{
    const QRect picture = PictureArea();
    return Grab(server_.Connection(), window_, QRect(picture.left(), picture.top() - rows, picture.width(), rows));
}

QImage Game::MenuBar() const
{
    return Grab(server_.Connection(), window_, QRect(0, 0, PictureWidth, MenuBarHeight()));
}

std::size_t Game::Frames() const
{
    const auto found = repaints_.find(window_);
    return found == repaints_.end() ? 0 : found->second.size();
}

const std::vector<Time>& Game::FrameTimes() const
{
    static const std::vector<Time> none;
    const auto found = repaints_.find(window_);
    return found == repaints_.end() ? none : found->second;
}

double Game::MeasureFrameRate(std::chrono::milliseconds span)
{
    const std::size_t first = Frames();
    server_.Pump(span);
    const std::vector<Time>& times = repaints_.at(window_);
    if (times.size() < first + 2)
        return 0.0;
    // The server's own times, so our scheduling does not blur the figure.
    const double elapsedMs = static_cast<double>(times.back() - times[first]);
    constexpr double MsPerSecond = 1000.0;
    return static_cast<double>(times.size() - first - 1) * MsPerSecond / elapsedMs;
}

FramePacing Game::PacingOver(std::chrono::milliseconds span)
{
    const std::size_t first = Frames();
    server_.Pump(span);
    const std::vector<Time>& times = repaints_.at(window_);
    return MeasurePacing(std::vector<Time>(times.begin() + static_cast<std::ptrdiff_t>(first), times.end()),
                         server_.RefreshRate());
}

std::vector<Window> Game::OtherWindows() const
{
    std::vector<Window> others;
    if (compositor_ != nullptr)
        return others;
    Display* display = server_.Connection();
    for (Window candidate : server_.ClientWindows()) {
        if (candidate != window_ && WindowPid(display, candidate) == Pid() && Viewable(display, candidate))
            others.push_back(candidate);
    }
    return others;
}

std::optional<Window> Game::WindowCaptioned(const std::string& caption) const
{
    for (Window candidate : OtherWindows()) {
        if (WindowName(server_.Connection(), candidate) == caption)
            return candidate;
    }
    return std::nullopt;
}

std::string Game::ErrorOutput() const
{
    std::ifstream file(stderrFile_);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Game::SanitizerReported() const
{
    // "ERROR: AddressSanitizer: ...", "ERROR: LeakSanitizer: ...", and from UBSan "file:line:column: runtime error: ...".
    const std::string errors = ErrorOutput();
    return errors.find("Sanitizer:") != std::string::npos || errors.find(": runtime error: ") != std::string::npos;
}
