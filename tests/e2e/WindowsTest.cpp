// The Windows build as a Windows player meets it, under Wine on the private X server with openbox:
// the folder of the zip unpacked and the game started from it, and the installer run silently.
//
// Wine 8 here leaves every top-level window that opens after the first one unpainted (black):
// menus and dialogs, Wine's own Notepad's too, with or without a window manager, its virtual
// desktop or shared memory. So a dialog and a menu are judged by their windows, where they open
// and that they close, and the picture by what the game's own window shows.
#include "PlayThrough.h"
#include "harness/Scene.h"
#include "harness/Wine.h"
#include "harness/XWindows.h"

#include <X11/keysym.h>

#include <algorithm>
#include <fstream>
#include <set>

#ifndef E2E_WINDOWS_GAME
#error "E2E_WINDOWS_GAME must name the folder the Windows zip unpacks to"
#endif
#ifndef E2E_WINE_PREFIX
#error "E2E_WINE_PREFIX must name the Wine prefix the scenarios share"
#endif
#ifndef E2E_GDI_LOOP_PEER
#error "E2E_GDI_LOOP_PEER must name the plain Windows loop the frames are judged beside"
#endif
#ifndef E2E_WINDOWS_INSTALLER
#error "E2E_WINDOWS_INSTALLER must name the Windows installer"
#endif

namespace {

// Wine's windows come through its server and its desktop, which a busy machine holds back.
constexpr auto WindowTimeout = 30s;
constexpr auto ExitTimeout = 10s;
// Windows sets the same glyphs a pixel further on now and then: in the start scene, the score's
// digit and colon one pixel to the right, 44 to 52 pixels of its box. Everything else is the same.
constexpr int ScoreTextDifferingAtMost = 64;
// The frame rate is counted from the frames that came, so its text may differ between two games.
constexpr QRect TextsLeftOut[] = {ScoreText, FrameRateText};
// A menu drops down from its title, just below the menu bar, at the window's left edge.
constexpr int MenuUnderItsTitle = 24;

std::filesystem::path WindowsProgram()
{
    return std::filesystem::path(E2E_WINDOWS_GAME) / "cyklobuch.exe";
}

int DifferingIn(const QImage& a, const QImage& b, const QRect& area)
{
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return differing;
}

int DifferingOutsideTheTexts(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool inText = std::any_of(std::begin(TextsLeftOut), std::end(TextsLeftOut),
                                            [&](const QRect& text) { return text.contains(x, y); });
            differing += !inText && a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return differing;
}

}  // namespace

class OnWindows : public PlayThrough {
protected:
    void SetUp() override
    {
        PlayThrough::SetUp();
        if (!IsSkipped())
            prefix_.emplace(E2E_WINE_PREFIX, Server().DisplayName());
    }

    void TearDown() override
    {
        PlayThrough::TearDown();
        prefix_.reset();
    }

    Game& StartWindowsGame() { return StartGame(WindowsGame(*prefix_, WindowsProgram())); }

    // The game's viewable windows besides its main one, menus among them, which no window manager manages.
    std::vector<Window> OwnWindowsBesidesTheMain()
    {
        Display* display = Server().Connection();
        std::vector<Window> found;
        for (Window window : TopLevelWindows(display)) {
            if (window != TheGame().MainWindow() && WindowPid(display, window) == TheGame().Pid()
                && Viewable(display, window))
                found.push_back(window);
        }
        return found;
    }

    std::optional<WinePrefix> prefix_;
};

TEST_F(OnWindows, StartsOnTheStartSceneTheLinuxBuildShows)
{
    StartGame();
    ASSERT_TRUE(StandsStill()) << "the Linux build's start scene does not hold still";
    const QImage onLinux = TheGame().LogicalPicture();
    Keys().Tap(XK_q, {XK_Control_L});
    ExpectCleanExit("Ctrl+Q on Linux");

    StartWindowsGame();
    ASSERT_TRUE(StandsStill()) << "the Windows build's start scene does not hold still";
    const QImage onWindows = TheGame().LogicalPicture();
    EXPECT_EQ(DifferingOutsideTheTexts(onLinux, onWindows), 0) << "the start scene differs from the Linux build's";
    EXPECT_LE(DifferingIn(onLinux, onWindows, ScoreText), ScoreTextDifferingAtMost)
        << "the score's text differs from the Linux build's by more than a shifted glyph";
    RecordProperty("score_text_pixels_differing", DifferingIn(onLinux, onWindows, ScoreText));
}

TEST_F(OnWindows, EnterSetsItGoingAndAHeldArrowSteers)
{
    StartWindowsGame();
    EXPECT_TRUE(StandsStill()) << "the game does not start paused";
    Keys().Tap(XK_Return);
    ASSERT_TRUE(Moves()) << "Enter does not set the game going";
    HeldKey held(Keys(), XK_Right);
    EXPECT_TRUE(WaitUntil([&] { return Handlebars() == RightmostBikeX; }, 15s))
        << "holding Right leaves the handlebars at " << testing::PrintToString(Handlebars());
}

TEST_F(OnWindows, F1OpensPopisOverTheGameAndEscClosesIt)
{
    Game& game = StartWindowsGame();
    Keys().Tap(XK_F1);
    std::optional<Window> dialog;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = game.WindowCaptioned("Popis")).has_value(); }, WindowTimeout))
        << "F1 opens no window captioned Popis";
    Display* display = Server().Connection();
    EXPECT_TRUE(FrameRect(display, game.MainWindow()).contains(FrameRect(display, *dialog).center()))
        << "Popis does not open over the game";
    Keys().Tap(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !game.WindowCaptioned("Popis"); }, WindowTimeout)) << "Esc leaves Popis open";
    EXPECT_TRUE(FramesCome(3)) << "the game shows no frames once Popis is closed";
}

TEST_F(OnWindows, AltSOpensSouborUnderItsTitleAndHoldsTheWorld)
{
    Game& game = StartWindowsGame();
    Keys().Tap(XK_Return);
    ASSERT_TRUE(Moves()) << "Enter does not set the game going";
    Keys().Tap(XK_s, {XK_Alt_L});
    std::vector<Window> menus;
    ASSERT_TRUE(WaitUntil([&] { return !(menus = OwnWindowsBesidesTheMain()).empty(); }, WindowTimeout))
        << "Alt+S opens no menu";
    const QRect menu = FrameRect(Server().Connection(), menus.front());
    const QRect picture = game.PictureOnScreen();
    EXPECT_LE(std::abs(menu.left() - picture.left()), MenuUnderItsTitle) << "Soubor drops down away from its title";
    EXPECT_LE(std::abs(menu.top() - picture.top()), MenuUnderItsTitle) << "Soubor does not drop from the menu bar";
    OutlastTheBump();
    EXPECT_TRUE(StandsStill()) << "the world goes on under an open menu";
    Keys().Tap(XK_Escape);
    Keys().Tap(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return OwnWindowsBesidesTheMain().empty(); }, WindowTimeout))
        << "Esc leaves the menu open";
    EXPECT_TRUE(Moves()) << "the world stays held once the menu is closed";
}

TEST_F(OnWindows, CtrlQEndsItWithCodeZero)
{
    StartWindowsGame();
    Keys().Tap(XK_Return);
    ASSERT_TRUE(Moves()) << "Enter does not set the game going";
    Keys().Tap(XK_q, {XK_Control_L});
    ExpectCleanExit("Ctrl+Q");
}

// Ten seconds with none later than one and a half periods, where the machine lets a Windows
// program keep to its ticks at all: a plain GDI loop under Wine, timed in the same X server before
// the game (and after it, if the game missed ticks), tells whether it does. Two busy cores hold
// Wine's processes back where they would not hold back a Linux program, and then even the loop
// misses ticks; the scenario then says so and judges nothing. Windows of ten seconds are tried
// until one has none late, for a minute and more.
TEST_F(OnWindows, FramesComeAtTheRefreshRateWithNoneLateWhereAPlainWindowsLoopHasNone)
{
    constexpr auto Span = 10s;
    const auto bestOf = [&](int tries) {
        FramePacing best;
        for (int tried = 0; tried < tries && (tried == 0 || best.late > 0); ++tried) {
            const FramePacing pacing = TheGame().PacingOver(Span);
            if (tried == 0 || pacing.late < best.late)
                best = pacing;
        }
        return best;
    };
    const auto timeTheLoop = [&] {
        GameEnvironment peer = WindowsGame(*prefix_, E2E_GDI_LOOP_PEER);
        peer.caption = "Cyklobuch: GDI loop peer";
        StartGame(peer);
        const FramePacing pacing = bestOf(3);
        Keys().Tap(XK_Escape);
        ExpectCleanExit("Esc in the GDI loop");
        return pacing;
    };
    const FramePacing ofTheLoop = timeTheLoop();

    StartWindowsGame();
    Keys().Tap(XK_Return);
    ASSERT_TRUE(Moves()) << "Enter does not set the game going";
    const FramePacing onWindows = bestOf(8);
    Keys().Tap(XK_q, {XK_Control_L});
    ExpectCleanExit("Ctrl+Q");
    RecordProperty("late_frames_in_ten_seconds", std::to_string(onWindows.late));
    RecordProperty("late_frames_in_ten_seconds_of_the_gdi_loop", std::to_string(ofTheLoop.late));
    if (onWindows.late > 0) {
        const FramePacing ofTheLoopAfter = timeTheLoop();
        if (ofTheLoop.late > 0 || ofTheLoopAfter.late > 0)
            GTEST_SKIP() << "the machine keeps no Windows program to its ticks now: the GDI loop too had "
                         << ofTheLoop.late << " and then " << ofTheLoopAfter.late << " frames late in its best "
                         << "ten seconds, the game " << onWindows.late;
    }
    EXPECT_EQ(onWindows.late, 0u) << onWindows.late << " of " << onWindows.frames
                                   << " frames came more than 1.5 periods late, where the GDI loop had none";
    // Between the late ones the frames keep the refresh rate.
    constexpr double Tolerance = 0.02;
    const double refresh = Server().RefreshRate();
    EXPECT_NEAR(onWindows.steadyHz, refresh, refresh * Tolerance) << "frames a second while playing, seen from outside";
}

TEST_F(OnWindows, WithoutASoundDeviceItPlaysSilentlyWithoutAMessageBox)
{
    Game& game = StartWindowsGame();
    Keys().Tap(XK_n, {XK_Control_L});
    ASSERT_TRUE(Moves()) << "Ctrl+N does not start the game";
    Keys().Tap(XK_z, {XK_Control_L});
    Keys().Tap(XK_z, {XK_Control_L});
    EXPECT_TRUE(Moves()) << "the game stops after the sounds were toggled";
    EXPECT_TRUE(OwnWindowsBesidesTheMain().empty()) << "a window besides the game's opened: a message box?";
    Keys().Tap(XK_q, {XK_Control_L});
    ExpectCleanExit("Ctrl+Q");
    EXPECT_EQ(game.ErrorOutput(), "") << "the game said something on stderr";
}

namespace {

// Every file under the folder, relative to it.
std::set<std::string> FilesUnder(const std::filesystem::path& folder)
{
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory())
            files.insert(std::filesystem::relative(entry.path(), folder).string());
    }
    return files;
}

}  // namespace

class WindowsInstaller : public PlayThrough {};

TEST_F(WindowsInstaller, InstallsSilentlyForThePlayerStartsAndUninstallsLeavingNothing)
{
    constexpr auto InstallTimeout = 120s;
    const WinePrefix prefix(WorkDir() / "wine", Server().DisplayName());
    const std::filesystem::path driveC = prefix.OnDriveC("");
    const std::set<std::string> before = FilesUnder(driveC);
    const auto installed = prefix.Run({E2E_WINDOWS_INSTALLER, "/S"}, WorkDir() / "setup.log", InstallTimeout);
    ASSERT_TRUE(installed && installed->exited && installed->code == 0) << "the silent installer failed";

    // For the player alone: under their own folders, with no administrator's rights asked.
    const std::filesystem::path users = driveC / "users";
    std::optional<std::filesystem::path> home;
    for (const auto& user : std::filesystem::directory_iterator(users)) {
        if (std::filesystem::exists(user.path() / "AppData/Local/Programs/Cyklobuch/cyklobuch.exe"))
            home = user.path();
    }
    ASSERT_TRUE(home) << "no Cyklobuch in any player's AppData\\Local\\Programs";
    const std::filesystem::path folder = *home / "AppData/Local/Programs/Cyklobuch";
    EXPECT_TRUE(std::filesystem::exists(*home / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Cyklobuch.lnk"))
        << "no Start-menu entry";
    const auto listed = prefix.Run({"reg", "query", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\cz.cyklobuch.cyklobuch"},
                                   WorkDir() / "reg-installed.log", InstallTimeout);
    EXPECT_TRUE(listed && listed->exited && listed->code == 0) << "no uninstaller among the installed apps";

    StartGame(WindowsGame(prefix, folder / "cyklobuch.exe"));
    Keys().Tap(XK_q, {XK_Control_L});
    ExpectCleanExit("Ctrl+Q of the installed game");

    // The uninstaller runs a copy of itself from the temporary folder and returns at once.
    const auto uninstalled = prefix.Run({(folder / "uninstall.exe").string(), "/S"}, WorkDir() / "uninstall.log", InstallTimeout);
    ASSERT_TRUE(uninstalled && uninstalled->exited) << "the uninstaller did not end";
    EXPECT_TRUE(PollUntil([&] { return !std::filesystem::exists(folder); }, InstallTimeout))
        << "the game's folder is still there after uninstalling";
    prefix.EndAll();
    std::vector<std::string> leftBehind;
    const std::set<std::string> after = FilesUnder(driveC);
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(leftBehind));
    // The uninstaller's own copy goes from the temporary folder only on the next start of Windows.
    std::erase_if(leftBehind, [](const std::string& file) { return file.find("/Temp/") != std::string::npos; });
    EXPECT_TRUE(leftBehind.empty()) << "uninstalling leaves " << testing::PrintToString(leftBehind);
    const auto unlisted = prefix.Run({"reg", "query", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\cz.cyklobuch.cyklobuch"},
                                     WorkDir() / "reg-uninstalled.log", InstallTimeout);
    EXPECT_TRUE(unlisted && unlisted->exited && unlisted->code != 0) << "the game is still listed among the installed apps";
}
