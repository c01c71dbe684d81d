/*
 * Runs the game on a real desktop and drives it from outside, with one implementation on an X
 * server and one on headless sway. Both start the game, wait until its picture shows and return
 * where that is; screenshots, keys and clicks then go to the same desktop. StartGame has to come
 * before anything that needs the game's process. Separately, two screenshots can be compared for
 * the area that changed between them.
 */
#include "harness/Desktop.h"

#include "harness/Game.h"
#include "harness/Keyboard.h"
#include "harness/Pointer.h"
#include "harness/Scene.h"
#include "harness/Sway.h"
#include "harness/XServer.h"
#include "harness/XSession.h"
#include "harness/XWindows.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr auto StartSceneTimeout = std::chrono::seconds(15);
constexpr int ShadingAtMost = 8;   // per channel
constexpr int EdgePixelsAtLeast = 20;

// An X server with a window manager, or with a Wayland compositor nested in it, driven through XTest.
class XDesktop : public Desktop {
public:
    XDesktop(const std::filesystem::path& workDir, const DesktopKind& kind)
        : workDir_(workDir), session_(workDir, kind), server_(session_.Server()), keyboard_(server_.Connection()),
          compositor_(session_.Compositor())
    {
    }

    QRect StartGame() override
    {
        GameEnvironment environment;
        environment.compositor = compositor_;
        game_ = std::make_unique<Game>(server_, workDir_, environment);
        game_->WaitUntilPlaying();
        if (compositor_ == nullptr) {
            // The game centres its window once the window manager has framed it: until then the
            // picture has not found its place. Whether it does find it is for the centring scenarios.
            server_.FrameOffCentre(game_->MainWindow(),
                                   std::chrono::duration_cast<std::chrono::milliseconds>(StartSceneTimeout));
        }
        return game_->PictureOnScreen();
    }

    QImage Screen() override
    {
        return GrabScreen(server_.Connection());
    }

    std::chrono::steady_clock::time_point Tap(KeySym key, std::initializer_list<KeySym> modifiers) override
    {
        // Read before the key is sent, so a delay measured from it includes the sending.
        const auto down = std::chrono::steady_clock::now();
        keyboard_.Tap(key, modifiers);
        return down;
    }

    void Click(QPoint onScreen) override
    {
        Pointer pointer(server_.Connection());
        // A pointer already at the spot would change nothing on the screen, and the wait for a
        // change would run out.
        if (compositor_ != nullptr && onScreen != pointerAt_)
            BringThePointerTo(pointer, onScreen);
        else
            pointer.MoveTo(onScreen);
        pointer.Click();
        pointerAt_ = onScreen;
    }

    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override
    {
        return server_.PumpUntil(done, timeout);
    }

    std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds timeout) override
    {
        return game_->WaitForExit(timeout);
    }

    // The null check lets a failure message ask for this even before StartGame.
    std::string GameErrors() const override { return game_ ? game_->ErrorOutput() : std::string(); }
    pid_t GamePid() const override { return game_->Pid(); }

private:
    // A nested compositor takes the pointer's motion in its own time, and on a busy machine
    // now and then not at all: the press goes only once it draws its pointer there (or what
    // lies there shows the pointer over it), and the motion goes again until it does.
    void BringThePointerTo(Pointer& pointer, QPoint onScreen)
    {
        constexpr QSize UnderThePointer{24, 24};
        constexpr auto MotionTimeout = std::chrono::seconds(10);
        constexpr auto MoveAgainAfter = std::chrono::milliseconds(500);
        // Cut to the screen: a click 10 pixels from the right edge compares an area 10 wide.
        const QRect around = QRect(onScreen, UnderThePointer) & QRect(0, 0, server_.Width(), server_.Height());
        // Taken before the motion, or the pointer could already be in the picture that later ones
        // are compared with.
        const QImage before = Grab(server_.Connection(), server_.Root(), around);
        auto movedAt = std::chrono::steady_clock::now();
        pointer.MoveTo(onScreen);
        const bool arrived = server_.PumpUntil(
            [&] {
                if (std::chrono::steady_clock::now() - movedAt >= MoveAgainAfter) {
                    // Moving to where the pointer already is would be no motion, so it steps one
                    // pixel aside first.
                    pointer.MoveTo(onScreen + QPoint(1, 0));
                    pointer.MoveTo(onScreen);
                    movedAt = std::chrono::steady_clock::now();
                }
                return Grab(server_.Connection(), server_.Root(), around) != before;
            },
            std::chrono::duration_cast<std::chrono::milliseconds>(MotionTimeout));
        if (!arrived)
            throw std::runtime_error("the compositor never showed its pointer at " + std::to_string(onScreen.x()) + ","
                                     + std::to_string(onScreen.y()));
    }


    // Members are built in this order and destroyed in reverse: the server reference comes from
    // the session, the keyboard from the server, and the game goes before the session it runs in.
    std::filesystem::path workDir_;
    XSession session_;
    XServer& server_;
    Keyboard keyboard_;
    WaylandCompositor* compositor_;  // null on X11
    std::unique_ptr<Game> game_;
    std::optional<QPoint> pointerAt_;  // where our last click went
};

// sway, headless: its screen read with grim, keys through wtype, clicks through its seat.
class SwayDesktop : public Desktop {
public:
    explicit SwayDesktop(const std::filesystem::path& workDir)
        : sway_(workDir), stderrFile_(workDir / "game-stderr.log")
    {
    }

    QRect StartGame() override
    {
        ChildOptions options;
        options.environment = {"LANG=C.UTF-8", "QT_QPA_PLATFORM=wayland", "SDL_AUDIODRIVER=dummy"};
        options.stderrFile = stderrFile_;
        game_ = sway_.StartClient({CYKLOBUCH_GAME}, options, "game-home");
        std::optional<QPoint> origin;
        const QSize picture(PictureWidth, PictureHeight);
        // Also stops when the game ends, so a crash at the start is reported at once instead of
        // after 15 seconds; that is why the origin is checked again below.
        const bool shown = WaitUntil(
            [&] {
                origin = PictureOrigin(Screen(), picture);
                return origin || !game_->Running();
            },
            std::chrono::duration_cast<std::chrono::milliseconds>(StartSceneTimeout));
        if (!shown || !origin)
            throw std::runtime_error("sway's output never showed the game's start scene; stderr: " + GameErrors());
        return {*origin, picture};
    }

    QImage Screen() override { return sway_.Screen(); }

    std::chrono::steady_clock::time_point Tap(KeySym key, std::initializer_list<KeySym> modifiers) override
    {
        return sway_.Tap(key, modifiers);
    }

    void Click(QPoint onScreen) override { sway_.Click(onScreen); }

    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override
    {
        // No X connection has events to handle here, so plain polling is enough.
        return PollUntil(done, timeout);
    }

    std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds timeout) override
    {
        return game_->WaitForExit(timeout);
    }

    std::string GameErrors() const override
    {
        // Read afresh on each call, so it holds what the game has written so far.
        std::ifstream file(stderrFile_);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    pid_t GamePid() const override { return game_->Pid(); }

private:
    // Declared before the game, so the game is stopped first, while sway still runs.
    Sway sway_;
    std::filesystem::path stderrFile_;
    std::unique_ptr<ChildProcess> game_;
};

}  // namespace

std::unique_ptr<Desktop> OpenDesktop(const DesktopKind& kind, const std::filesystem::path& workDir)
{
    // Weston, Mutter and the plain window managers share the X desktop; sway alone has its own.
    if (kind.compositor != Compositor::Sway)
        return std::make_unique<XDesktop>(workDir, kind);
    try {
        return std::make_unique<SwayDesktop>(workDir);
    } catch (const CompositorUnavailable& reason) {
        // Turned into the type that makes a scenario skip, with the reason kept.
        throw DesktopUnavailable(reason.what());
    }
}

// Counts changed pixels per row and per column, then takes the outermost rows and columns with
// enough of them. A change 15 wide and 100 high has 100 in each column but 15 in each row, below
// the 20 needed, so the result is empty.
QRect ChangedArea(const QImage& before, const QImage& after)
{
    if (before.size() != after.size())
        return after.rect();
    std::vector<int> perRow(static_cast<std::size_t>(after.height()));
    std::vector<int> perColumn(static_cast<std::size_t>(after.width()));
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            // One channel off by 9 is enough; a difference of 8 in all three still counts as the
            // same.
            if (std::abs(qRed(a) - qRed(b)) > ShadingAtMost || std::abs(qGreen(a) - qGreen(b)) > ShadingAtMost
                || std::abs(qBlue(a) - qBlue(b)) > ShadingAtMost) {
                ++perRow[static_cast<std::size_t>(y)];
                ++perColumn[static_cast<std::size_t>(x)];
            }
        }
    }
    const auto span = [](const std::vector<int>& counts) -> std::pair<int, int> {
        int first = -1;
        int last = -1;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            // Weak entries between two strong ones stay inside the span: counts 0, 25, 3, 40, 5
            // give 1 to 3.
            if (counts[i] >= EdgePixelsAtLeast) {
                if (first < 0)
                    first = static_cast<int>(i);
                last = static_cast<int>(i);
            }
        }
        return {first, last};
    };
    const auto [top, bottom] = span(perRow);
    const auto [left, right] = span(perColumn);
    if (top < 0 || left < 0)
        return {};
    // Both corners are included: left 10 and right 109 make a width of 100.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
