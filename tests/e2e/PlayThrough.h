#pragma once

#include "harness/DesktopKind.h"
#include "harness/Game.h"
#include "harness/Keyboard.h"
#include "harness/Scene.h"
#include "harness/XServer.h"
#include "harness/XSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace std::chrono_literals;

// One scenario: a private X server with openbox (or another window manager, or none, or
// weston alone for a fixture that plays on Wayland), the real game on it, our keyboard.
// Everything is torn down after the scenario, and a failure leaves a screenshot of the
// moment it happened. Where the desktop cannot start, the scenario is skipped.
class PlayThrough : public testing::Test {
protected:
    // The desktop the scenario plays on, in the X server: openbox unless a fixture says otherwise.
    virtual DesktopKind PlaysOn() const { return {}; }
    // The pixel ratio Qt draws the game at, on a screen dense enough for it to fit.
    virtual int PixelRatio() const { return 1; }
    // On Wayland, how much of that ratio weston's output scale gives; Qt's scale factor gives the rest.
    virtual int CompositorScale() const { return 1; }

    void SetUp() override;
    void TearDown() override;

    Game& StartGame(const GameEnvironment& environment = {});
    Game& TheGame() { return *game_; }
    XServer& Server() { return session_->Server(); }
    Keyboard& Keys() { return *keyboard_; }
    const std::filesystem::path& WorkDir() const { return workDir_; }

    // Lets the X server's events run for this long.
    void Wait(std::chrono::milliseconds duration) { Server().Pump(duration); }
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        return Server().PumpUntil(done, timeout);
    }

    // Until the picture is back in its place and holds still, once a bump in progress
    // has ended and whatever stops the world has taken hold.
    void OutlastTheBump();
    // Enter, and until the paused picture holds still in its place while frames go on (on
    // Wayland, where they are not sent, while the game runs).
    void PauseAndSettle();

    // Once the player has chosen a way out: the game ends by itself with code 0, and no
    // sanitizer has reported anything.
    void ExpectCleanExit(const std::string& wayOut);

    // The handlebars' x in the picture shown now, wherever a bump shows it;
    // nothing if this frame does not tell it.
    std::optional<int> Handlebars();
    // Where handlebars that stand still stand: frames that do not tell it are
    // passed over for later ones. Nothing if none tells it in time.
    std::optional<int> HandlebarsAtRest(std::chrono::milliseconds timeout = 10s);
    // The handlebars, and how many frames had come when the picture showing them was read.
    struct Sighting {
        int bikeX;
        std::size_t frame;
    };
    // Nothing if a frame came while the picture was read, so that which one it
    // shows is not known, or if it does not tell where the handlebars are.
    std::optional<Sighting> SightHandlebars();

    // Frames come at the screen's refresh rate: seen from outside, over a window in
    // which no more than a few ticks went without a frame (a busy machine can keep
    // the game or the server from its tick); windows are tried until one is such.
    void ExpectFramesAtTheRefreshRate(const std::string& when);

    // The picture stays still over a span, but for the frame-rate text.
    bool StandsStill(std::chrono::milliseconds span = 400ms);
    // The picture changes from what it shows now, before the timeout.
    bool Moves(std::chrono::milliseconds timeout = 10s);
    // Until `count` more frames have been presented; false if they do not come in time.
    bool FramesCome(std::size_t count = 1, std::chrono::milliseconds timeout = 10s);
    // The picture shows `before` again, but for `ignored`, once the window system has
    // had the window repainted.
    bool ShowsAgain(const QImage& before, const QRect& ignored = FrameRateText);
    // Frames presented during a span.
    std::size_t FramesDuring(std::chrono::milliseconds span);

    // How far the centre of the window's frame lies from the screen's, once it is centred or
    // ten seconds have passed.
    QPoint FrameOffCentre(Window window);

private:
    // Until the picture is in its place and still over a short span (with frames coming
    // meanwhile, if `framesGoOn`); false if it is not so before the timeout.
    bool ComesToRest(bool framesGoOn);

    std::filesystem::path workDir_;
    std::unique_ptr<XSession> session_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<Game> game_;
    std::optional<testing::ScopedTrace> screenshotNote_;
};

template <typename Param>
class PlayThroughWith : public PlayThrough, public testing::WithParamInterface<Param> {};

// Saves the whole screen of the running scenario at its first failure.
class FailureCamera : public testing::EmptyTestEventListener {
public:
    static std::filesystem::path ShotFor(const testing::TestInfo& test);
    static void Watch(XServer* server) { server_ = server; }

    void OnTestStart(const testing::TestInfo& test) override;
    void OnTestPartResult(const testing::TestPartResult& result) override;

private:
    static inline XServer* server_ = nullptr;
    const testing::TestInfo* test_ = nullptr;
    bool taken_ = false;
};
