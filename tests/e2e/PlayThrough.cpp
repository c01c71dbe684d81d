#include "PlayThrough.h"

#include "harness/ProcessFigures.h"
#include "harness/Scene.h"
#include "harness/XWindows.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <string>

#ifndef E2E_SCREENSHOT_DIR
#error "E2E_SCREENSHOT_DIR must name the folder for failure screenshots"
#endif

namespace {

std::string SafeName(std::string name)
{
    for (char& c : name) {
        if (c == '/' || c == ' ')
            c = '_';
    }
    return name;
}

}  // namespace

void PlayThrough::SetUp()
{
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    screenshotNote_.emplace(__FILE__, __LINE__,
                            "screenshot of the failure: " + FailureCamera::ShotFor(test).string());
    workDir_ = MakeWorkDir("cyklobuch-e2e");
    try {
        session_ = std::make_unique<XSession>(workDir_, PlaysOn(), PixelRatio(), CompositorScale());
    } catch (const DesktopUnavailable& reason) {
        GTEST_SKIP() << NameOf(PlaysOn()) << " cannot start here: " << reason.what();
    }
    keyboard_ = std::make_unique<Keyboard>(Server().Connection());
    FailureCamera::Watch(&Server());
}

void PlayThrough::TearDown()
{
    FailureCamera::Watch(nullptr);
    game_.reset();
    keyboard_.reset();
    session_.reset();
    std::error_code ignored;
    if (!HasFailure())
        std::filesystem::remove_all(workDir_, ignored);
    else
        std::cout << "logs of the scenario are kept in " << workDir_ << '\n';
}

Game& PlayThrough::StartGame(const GameEnvironment& environment)
{
    GameEnvironment onThisDesktop = environment;
    onThisDesktop.compositor = session_->Compositor();
    onThisDesktop.pixelRatio = PixelRatio();
    game_ = std::make_unique<Game>(Server(), workDir_, onThisDesktop);
    if (environment.display)
        game_->WaitUntilPlaying();
    return *game_;
}

bool PlayThrough::ComesToRest(bool framesGoOn)
{
    // While the world steps, every frame moves the road; a bump ends 100 ms after it began,
    // paused or not. A busy machine may hold back the key that stops the world, or the
    // bump's end, so this waits for both rather than for a time.
    constexpr auto RestSpan = 150ms;
    constexpr std::size_t FramesAtRest = 3;
    constexpr auto RestTimeout = 10s;
    // On Wayland a frame that changed nothing is sent nowhere, so the frames cannot be seen
    // from outside: there the game has to have run meanwhile, as its CPU time tells.
    const bool onWayland = PlaysOn().OnWayland();
    return WaitUntil(
        [&] {
            const std::size_t frames = game_->Frames();
            const auto ran = CpuTime(game_->Pid());
            const QImage before = game_->LogicalPicture();
            Wait(RestSpan);
            const QImage after = game_->LogicalPicture();
            const bool framesWentOn = onWayland ? CpuTime(game_->Pid()) > ran : game_->Frames() >= frames + FramesAtRest;
            return SameBut(before, after) && Lift(after) == 0 && (!framesGoOn || framesWentOn);
        },
        RestTimeout);
}

void PlayThrough::OutlastTheBump()
{
    // Frames may be held here (a menu, another window with the focus): the picture only has to settle.
    EXPECT_TRUE(ComesToRest(false)) << "the picture does not come to rest in its place";
}

void PlayThrough::PauseAndSettle()
{
    keyboard_->Tap(XK_Return);
    // Still over frames that come, so that a machine that held the game back a moment is not taken for a pause.
    EXPECT_TRUE(ComesToRest(true)) << "after Enter the picture does not come to rest in its place";
}

std::optional<int> PlayThrough::Handlebars()
{
    return BikeX(game_->LogicalPicture());
}

std::optional<int> PlayThrough::HandlebarsAtRest(std::chrono::milliseconds timeout)
{
    std::optional<int> bikeX;
    WaitUntil(
        [&] {
            bikeX = Handlebars();
            return bikeX.has_value();
        },
        timeout);
    return bikeX;
}

std::optional<PlayThrough::Sighting> PlayThrough::SightHandlebars()
{
    Server().CatchUp();
    const std::size_t frame = game_->Frames();
    const QImage picture = game_->LogicalPicture();
    Server().CatchUp();
    if (game_->Frames() != frame)
        return std::nullopt;
    const std::optional<int> bikeX = BikeX(picture);
    if (!bikeX)
        return std::nullopt;
    return Sighting{*bikeX, frame};
}

void PlayThrough::ExpectFramesAtTheRefreshRate(const std::string& when)
{
    constexpr auto Span = 2000ms;
    // A busy machine may hold the game back in window after window; a game too slow for
    // the refresh misses its ticks in all of them.
    constexpr auto TriesFor = 20s;
    constexpr std::size_t IntervalsPerMissedTick = 10;
    constexpr double Tolerance = 0.02;
    const double refresh = Server().RefreshRate();
    ASSERT_GT(refresh, 0.0);
    std::optional<FramePacing> best;
    int windows = 0;
    const auto deadline = std::chrono::steady_clock::now() + TriesFor;
    while (std::chrono::steady_clock::now() < deadline) {
        const FramePacing pacing = game_->PacingOver(Span);
        ++windows;
        if (!best || pacing.late < best->late)
            best = pacing;
        if (best->late * IntervalsPerMissedTick <= best->frames - 1)
            break;
    }
    ASSERT_TRUE(best);
    RecordProperty("frames_per_second", std::to_string(best->steadyHz));
    RecordProperty("ticks_missed", std::to_string(best->late));
    EXPECT_LE(best->late * IntervalsPerMissedTick, best->frames - 1)
        << when << ": " << best->late << " of " << best->frames - 1 << " frames missed their tick, in the best of "
        << windows << " windows";
    EXPECT_NEAR(best->steadyHz, refresh, refresh * Tolerance) << "frames per second " << when << ", seen from outside";
}

void PlayThrough::ExpectCleanExit(const std::string& wayOut)
{
    // The sanitized game checks its memory for leaks on the way out, which takes a while.
    constexpr auto ExitTimeout = SanitizedGame ? 20s : 10s;
    const std::optional<ExitStatus> status = game_->WaitForExit(ExitTimeout);
    ASSERT_TRUE(status) << wayOut << " did not end the game";
    EXPECT_TRUE(status->exited && status->code == 0 && !game_->SanitizerReported())
        << (status->exited ? "the game ended with code " : "the game died of signal ") << status->code
        << "; its stderr:\n"
        << game_->ErrorOutput();
}

bool PlayThrough::StandsStill(std::chrono::milliseconds span)
{
    const QImage before = game_->Picture();
    Wait(span);
    return SameBut(before, game_->Picture());
}

bool PlayThrough::Moves(std::chrono::milliseconds timeout)
{
    // Well above what a single changed digit could account for.
    constexpr int ChangedPixelsOfMotion = 200;
    const QImage before = game_->Picture();
    return WaitUntil([&] { return DifferingPixels(before, game_->Picture()) > ChangedPixelsOfMotion; }, timeout);
}

bool PlayThrough::FramesCome(std::size_t count, std::chrono::milliseconds timeout)
{
    const std::size_t before = game_->Frames();
    return WaitUntil([&] { return game_->Frames() >= before + count; }, timeout);
}

bool PlayThrough::ShowsAgain(const QImage& before, const QRect& ignored)
{
    constexpr auto RepaintTimeout = 10s;
    return WaitUntil([&] { return SameBut(before, game_->Picture(), ignored); }, RepaintTimeout);
}

std::size_t PlayThrough::FramesDuring(std::chrono::milliseconds span)
{
    const std::size_t before = game_->Frames();
    Wait(span);
    return game_->Frames() - before;
}

QPoint PlayThrough::FrameOffCentre(Window window)
{
    constexpr auto SettleTimeout = 10s;
    return Server().FrameOffCentre(window, SettleTimeout);
}

std::filesystem::path FailureCamera::ShotFor(const testing::TestInfo& test)
{
    return std::filesystem::path(E2E_SCREENSHOT_DIR)
           / (SafeName(std::string(test.test_suite_name()) + "." + test.name()) + ".png");
}

void FailureCamera::OnTestStart(const testing::TestInfo& test)
{
    test_ = &test;
    taken_ = false;
}

void FailureCamera::OnTestPartResult(const testing::TestPartResult& result)
{
    // Called with GoogleTest's own lock held: ask it nothing here.
    if (!result.failed() || taken_ || server_ == nullptr || test_ == nullptr)
        return;
    taken_ = true;
    try {
        Display* display = server_->Connection();
        const QImage screen = Grab(display, server_->Root(), QRect(0, 0, server_->Width(), server_->Height()));
        const auto path = ShotFor(*test_);
        std::filesystem::create_directories(path.parent_path());
        screen.save(QString::fromStdString(path.string()));
    } catch (const std::exception& error) {
        std::cout << "no screenshot: " << error.what() << '\n';
    }
}
