#include "PlayThrough.h"

#include "Scene.h"
#include "XWindows.h"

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
    server_ = std::make_unique<XServer>(workDir_, OnWayland() ? WindowManager::None : windowManager_, PixelRatio());
    keyboard_ = std::make_unique<Keyboard>(server_->Connection());
    FailureCamera::Watch(server_.get());
    if (OnWayland()) {
        try {
            weston_ = std::make_unique<Weston>(*server_, workDir_, CompositorScale());
        } catch (const WestonUnavailable& reason) {
            GTEST_SKIP() << "no Wayland compositor to play on: " << reason.what();
        }
    }
}

void PlayThrough::TearDown()
{
    FailureCamera::Watch(nullptr);
    game_.reset();
    weston_.reset();
    keyboard_.reset();
    server_.reset();
    std::error_code ignored;
    if (!HasFailure())
        std::filesystem::remove_all(workDir_, ignored);
    else
        std::cout << "logs of the scenario are kept in " << workDir_ << '\n';
}

Game& PlayThrough::StartGame(const GameEnvironment& environment)
{
    GameEnvironment onThisDesktop = environment;
    onThisDesktop.compositor = weston_.get();
    onThisDesktop.pixelRatio = PixelRatio();
    game_ = std::make_unique<Game>(*server_, workDir_, onThisDesktop);
    if (environment.display)
        game_->WaitUntilPlaying();
    return *game_;
}

void PlayThrough::OutlastTheBump()
{
    // A bump ends 100 ms after it began, paused or not, unless the machine holds the game back.
    constexpr auto BumpOutlasted = 150ms;
    constexpr auto BackInPlaceTimeout = 1000ms;
    Wait(BumpOutlasted);
    EXPECT_TRUE(WaitUntil([&] { return Lift(game_->LogicalPicture()) == 0; }, BackInPlaceTimeout))
        << "the picture does not come back to its place";
}

void PlayThrough::PauseAndSettle()
{
    keyboard_->Tap(XK_Return);
    OutlastTheBump();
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
    server_->CatchUp();
    const std::size_t frame = game_->Frames();
    const QImage picture = game_->LogicalPicture();
    server_->CatchUp();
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
    constexpr int Windows = 3;
    constexpr std::size_t IntervalsPerMissedTick = 10;
    constexpr double Tolerance = 0.02;
    const double refresh = server_->RefreshRate();
    ASSERT_GT(refresh, 0.0);
    std::optional<FramePacing> best;
    for (int window = 0; window < Windows; ++window) {
        const FramePacing pacing = game_->PacingOver(Span);
        if (!best || pacing.late < best->late)
            best = pacing;
        if (best->late * IntervalsPerMissedTick <= best->frames - 1)
            break;
    }
    RecordProperty("frames_per_second", std::to_string(best->steadyHz));
    RecordProperty("ticks_missed", std::to_string(best->late));
    EXPECT_LE(best->late * IntervalsPerMissedTick, best->frames - 1)
        << when << ": " << best->late << " of " << best->frames - 1 << " frames missed their tick, in the best of "
        << Windows << " windows";
    EXPECT_NEAR(best->steadyHz, refresh, refresh * Tolerance) << "frames per second " << when << ", seen from outside";
}

void PlayThrough::ExpectCleanExit(const std::string& wayOut)
{
    // The sanitized game checks its memory for leaks on the way out, which takes a while.
    constexpr auto ExitTimeout = SanitizedGame ? 20000ms : 5000ms;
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

bool PlayThrough::Moves(std::chrono::milliseconds span)
{
    // Well above what a single changed digit could account for.
    constexpr int ChangedPixelsOfMotion = 200;
    const QImage before = game_->Picture();
    Wait(span);
    return DifferingPixels(before, game_->Picture()) > ChangedPixelsOfMotion;
}

bool PlayThrough::ShowsAgain(const QImage& before, const QRect& ignored)
{
    constexpr auto RepaintTimeout = 1000ms;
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
    constexpr auto SettleTimeout = 3000ms;
    const QPoint screenCentre(XServer::ScreenWidth / 2, XServer::ScreenHeight / 2);
    QPoint offset;
    WaitUntil(
        [&] {
            offset = FrameRect(server_->Connection(), window).center() - screenCentre;
            return std::abs(offset.x()) <= CentringTolerance && std::abs(offset.y()) <= CentringTolerance;
        },
        SettleTimeout);
    return offset;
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
