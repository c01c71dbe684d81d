#pragma once

#include "harness/ChildProcess.h"
#include "harness/FramePacing.h"
#include "harness/WaylandCompositor.h"
#include "harness/XServer.h"

#include <QImage>
#include <QRect>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifndef CYKLOBUCH_GAME
#error "CYKLOBUCH_GAME must name the game binary under test"
#endif

// Set when the game under test is built with AddressSanitizer and UndefinedBehaviorSanitizer:
// the leaks of the libraries beneath it that LeakSanitizer is to let be.
#ifdef CYKLOBUCH_LEAK_SUPPRESSIONS
inline constexpr bool SanitizedGame = true;
#else
inline constexpr bool SanitizedGame = false;
#endif

inline constexpr const char* GameCaption = "Cyklobuch - nevhodné pro ochránce zvířat";
inline constexpr int PictureWidth = 640;
inline constexpr int PictureHeight = 480;
// Two repaints closer than this belong to one frame (a frame may be flushed in pieces).
inline constexpr Time SameFrameMs = 4;

struct GameEnvironment {
    bool display = true;
    // Empty leaves SDL to try its own drivers in their usual order, as on a player's machine.
    std::string audioDriver = "disk";
    // Given: the game runs as a Wayland client of this compositor, and its picture
    // is read from the compositor's output window.
    const WaylandCompositor* compositor = nullptr;
    // More of a player's session, as NAME=value.
    std::vector<std::string> more = {};
    // Qt draws the game at this pixel ratio: its window and its picture are that many
    // times larger. What the compositor's own scale leaves, Qt's scale factor makes up
    // (QT_SCALE_FACTOR; on X11 all of it).
    int pixelRatio = 1;
    // Another program may stand in, to be measured the same way: a 640x480 picture in a window so
    // captioned, or with no caption given, in any window of its own.
    std::string program = CYKLOBUCH_GAME;
    std::vector<std::string> arguments = {};
    std::string caption = GameCaption;
    // How long it may take to show its window: Wine starts its own services first.
    std::chrono::seconds windowTimeout{30};
};

// The shipped game binary, started with a clean environment on the private X
// server, or on a Wayland compositor shown there. Every repaint of the window
// showing its picture is recorded through XDamage, so frames can be counted from
// outside.
class Game {
public:
    Game(XServer& server, const std::filesystem::path& workDir, const GameEnvironment& environment = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Waits for the main window by its caption, for the focus and for the first frames; on
    // Wayland for the start scene in the compositor's output.
    void WaitUntilPlaying();
    // Waits for the first picture only, for a program that may show no more, without asking
    // the server anything meanwhile. On X11 the window is not looked for.
    void WaitUntilShown();

    pid_t Pid() const { return process_->Pid(); }
    int PixelRatio() const { return ratio_; }
    // On Wayland, the compositor's output window.
    Window MainWindow() const { return window_; }
    int MenuBarHeight() const;
    // Where the 640x480 picture lies, in MainWindow() and in screen coordinates, in
    // the screen's pixels (at pixel ratio 2, 1280x960).
    QRect PictureArea() const;
    QRect PictureOnScreen() const;
    QImage Picture() const;
    // The picture with one pixel for each of its logical ones, whatever the pixel ratio.
    QImage LogicalPicture() const;
    // The rows just above the picture, in the screen's pixels.
    QImage AbovePicture(int rows) const;
    // The menu bar above the picture, as shown.
    QImage MenuBar() const;

    // Frames presented so far: repaints of the picture, told apart by their server time.
    std::size_t Frames() const;
    // On X11, the updates of the picture so far: the requests that repainted it, one a frame
    // where a frame reaches the window at once.
    std::size_t Updates() const { return updates_; }
    // The X server's time of each of them, in milliseconds.
    const std::vector<Time>& FrameTimes() const;
    // Frames per second from outside, over `span` from now on.
    double MeasureFrameRate(std::chrono::milliseconds span);
    // How evenly the frames of `span` from now on came.
    FramePacing PacingOver(std::chrono::milliseconds span);
    std::chrono::steady_clock::time_point StartedAt() const { return startedAt_; }
    // When the window first showed a picture: its rows at 40, 60 and 80 % of its height no longer
    // all one colour, on the first repaint after which they are not.
    std::optional<std::chrono::steady_clock::time_point> FirstFrameAt() const { return firstFrameAt_; }

    // Other windows of the game's process: dialogs, error boxes (none on Wayland).
    std::vector<Window> OtherWindows() const;
    std::optional<Window> WindowCaptioned(const std::string& caption) const;

    std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds timeout) { return process_->WaitForExit(timeout); }
    bool Running() { return process_->Running(); }
    std::string ErrorOutput() const;
    // Whether a sanitizer reported something on stderr: an error, a leak or undefined behaviour.
    bool SanitizerReported() const;
    std::filesystem::path AudioCapture() const { return audioFile_; }

private:
    void OnEvent(const XEvent& event);
    void WatchWindow(Window window);
    void NoteFirstFrame(Window window, int height);
    void WaitForX11Window();
    void WaitForWaylandPicture();

    XServer& server_;
    const WaylandCompositor* compositor_;
    std::string caption_;
    std::chrono::milliseconds windowTimeout_;
    int ratio_;
    QSize picture_;
    std::filesystem::path stderrFile_;
    std::filesystem::path audioFile_;
    std::unique_ptr<ChildProcess> process_;
    std::chrono::steady_clock::time_point startedAt_;
    int listener_ = -1;
    Window window_ = 0;
    // On Wayland, where the compositor placed the picture in its output, once found.
    std::optional<QRect> placedPicture_;
    // Server times of the repaints of each window the game created, from its creation on.
    std::map<Window, std::vector<Time>> repaints_;
    std::optional<std::chrono::steady_clock::time_point> firstFrameAt_;
    std::size_t repaintsBeforeFirstFrame_ = 0;
    std::size_t updates_ = 0;  // the window's first paints show no frame yet
};
