/*
 * Drives the main window TMain as a whole: its settings and start-up, pausing, starting a game,
 * error boxes, and what one frame does when something is run over. Most tests open the window
 * through ShowMain, act on its public members and read its State back. The game advances by
 * timers, so tests wait for a condition instead of expecting it at once. cleanup() destroys the
 * window after each test, and the next one begins with a new window and a new state.
 */
#include "app/MainUnit.h"
#include "assets/Catalogue.h"
#include "WidgetHelpers.h"
#include "WidgetTestMain.h"

#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>

#include <SDL.h>
#include <SDL_mixer.h>

#include <memory>
#include <stdexcept>

namespace {

// How many bytes the recording takes once decoded for the open device: tells which one a channel plays.
Uint32 DecodedLength(Recording recording)
{
    // The enum's value serves as the index into the recordings. The local copy keeps the bytes
    // alive while SDL reads them, because SDL_RWFromConstMem does not copy them.
    const QByteArray wav = Recordings()[static_cast<std::size_t>(recording)];
    // The audio device must be open: SDL_mixer converts to its format on loading, and that makes
    // the length comparable with a playing chunk's. The final 1 has the loader close the stream.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.constData(), static_cast<int>(wav.size())), 1);
    // A recording that fails to load counts as 0 bytes. The length is read before the chunk is
    // freed.
    const Uint32 length = chunk != nullptr ? chunk->alen : 0;
    Mix_FreeChunk(chunk);
    return length;
}

// A spot check of five values, not of the whole state. The dropping is left out because its X has
// no fixed start, as startsPausedWithTheSceneReset shows by testing a range.
bool AtStartPositions(const GameState& state)
{
    return state.Dogs[0].X == 300 && state.Dogs[0].Y == 0 && state.Dogs[1].Y == 140 && state.Dashes[0] == 50
        && state.Posts[1].Dist == 120;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TMain> main_;

    // Waits for an active window because the scene is reset at the first activation; before that,
    // State would not hold the start positions.
    void ShowMain()
    {
        main_ = Opened<TMain>();
        QVERIFY(main_->isActiveWindow());
    }

private slots:
    // Runs after each data row too, so rows do not inherit one another's window.
    void cleanup() { main_.reset(); }

    void windowSettings()
    {
        ShowMain();
        QCOMPARE(main_->windowTitle(), QStringLiteral("Cyklobuch - nevhodné pro ochránce zvířat"));
        QCOMPARE(main_->centralWidget()->size(), QSize(640, 480));
        // The picture begins below the menu bar, so the menu takes nothing from its 480 rows.
        QCOMPARE(main_->centralWidget()->y(), main_->menuBar()->height());
        QCOMPARE(main_->DXDraw->geometry(), QRect(0, 0, 640, 480));
        QCOMPARE(main_->minimumSize(), main_->maximumSize());
        QVERIFY(!(main_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(main_->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(main_->centralWidget()->palette().color(main_->centralWidget()->backgroundRole()),
                 main_->palette().color(QPalette::Button));
        const QRect screen = main_->screen()->availableGeometry();
        QVERIFY(qAbs(main_->geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(main_->geometry().center().y() - screen.center().y()) <= 1);
    }

    // Docks and Wayland compositors (through the app id) find the window's entry by this name.
    void windowGivesTheNameOfTheInstalledDesktopEntry()
    {
        const QFileInfo entry(QStringLiteral(CYKLOBUCH_DESKTOP_ENTRY));
        QVERIFY2(entry.isFile(), qPrintable(entry.filePath() + QStringLiteral(" is missing")));
        // Qt's desktop file name is given without the suffix, so it is added before comparing.
        QCOMPARE(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"), entry.fileName());
    }

    void startsPausedWithTheSceneReset()
    {
        ShowMain();
        QVERIFY(main_->DXDraw->Initialized());
        QVERIFY(main_->DXTimer->Enabled());
        QVERIFY(main_->State.Paused);
        QVERIFY(AtStartPositions(main_->State));
        QCOMPARE(main_->State.BikeX, 250);
        QCOMPARE(main_->State.Score, 0);
        QVERIFY(main_->State.DroppingX >= 250 && main_->State.DroppingX <= 349);
        QVERIFY(!main_->TimerSkok->Enabled());
        QVERIFY(main_->TimerPosun->Enabled());
    }

    void controllerAndSoundStartOnlyOnceThePictureShows()
    {
        // Neither is in the first picture, so neither holds it up.
        main_ = std::make_unique<TMain>();
        // Expects both subsystems to be down before the window is shown, so earlier tests must
        // have left them shut.
        QCOMPARE(SDL_WasInit(SDL_INIT_GAMECONTROLLER | SDL_INIT_AUDIO), 0u);
        main_->show();
        QVERIFY(WaitUntil([&] { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0 && main_->DXSound.Initialized(); }));
    }

    void pausedSceneStandsStillWhileFramesRun()
    {
        ShowMain();
        const GameState before = main_->State;
        // Proves that frames did run; without it, a stopped timer would pass as a paused game.
        QVERIFY(WaitUntil([&] { return main_->DXTimer->MeasuredFps() > 0; }));
        QCOMPARE(main_->State.Dogs[1].Y, before.Dogs[1].Y);
        QCOMPARE(main_->State.Dashes, before.Dashes);
        QCOMPARE(main_->State.DroppingY, before.DroppingY);
    }

    void newGameSetsTheWorldMoving()
    {
        ShowMain();
        main_->Novhra1->trigger();
        QVERIFY(!main_->State.Paused);
        QVERIFY(WaitUntil([&] { return main_->State.DroppingY > 20; }));
        // Dashes[0] starts at 50, so a larger value means that the road has moved.
        QVERIFY(main_->State.Dashes[0] > 50);
    }

    void sceneIsResetOnlyAtTheFirstActivation()
    {
        ShowMain();
        main_->Novhra1->trigger();
        // Well past the start value of 50, so a second reset would show in the comparison.
        QVERIFY(WaitUntil([&] { return main_->State.Dashes[0] > 60; }));
        // Pausing freezes the world, so the values can be compared exactly after the waits below.
        // `before` is a copy, not a reference.
        TogglePause(main_->State);
        const GameState before = main_->State;

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_.get()));
        // Minimising and restoring is another way to be activated again, besides coming back from
        // another window.
        main_->showMinimized();
        main_->showNormal();
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_.get()));

        QCOMPARE(main_->State.Dashes, before.Dashes);
        QCOMPARE(main_->State.Dogs[0].Y, before.Dogs[0].Y);
        QCOMPARE(main_->State.Posts[0].Dist, before.Posts[0].Dist);
    }

    // An error may come while another one's box is open (from a window timer, say).
    void errorBoxesHoldTheFramesUntilTheLastCloses()
    {
        ShowMain();
        main_->Novhra1->trigger();
        QVERIFY(WorldMoves(main_->State));
        // Holds are counted from 0, so -1 marks a callback that has not run yet; the wait below
        // relies on that.
        int holdsUnderFirst = -1;
        int holdsUnderSecond = -1;
        bool stillUnderFirst = false;
        // The sequence is: first box opens, second error opens its box over it, second closes, and
        // the first is met again as `last`. While that one is still open the world must stand
        // still.
        OnNextModal([&](QWidget* first) {
            holdsUnderFirst = main_->DXTimer->Holds();
            OnNextModal(
                [&](QWidget* second) {
                    holdsUnderSecond = main_->DXTimer->Holds();
                    second->close();
                    OnNextModal([&](QWidget* last) {
                        stillUnderFirst = WorldStandsStill(main_->State);
                        last->close();
                    });
                },
                first);
            // Thrown from a timer so that it arrives inside the first box's event loop, as an
            // error during play would.
            QTimer::singleShot(0, Guarded([] { throw std::runtime_error("Druhá chyba"); }));
        });
        QTimer::singleShot(0, Guarded([] { throw std::runtime_error("První chyba"); }));
        QVERIFY(WaitUntil([&] { return holdsUnderFirst >= 0 && QApplication::activeModalWidget() == nullptr; }));
        QCOMPARE(holdsUnderFirst, 1);
        // Still 1 and not 2: the second box adds no hold of its own, and closing it must not
        // release the first one's.
        QCOMPARE(holdsUnderSecond, 1);
        QVERIFY2(stillUnderFirst, "the frames ran under the first box once the second had closed");
        QCOMPARE(main_->DXTimer->Holds(), 0);
        QVERIFY(WorldMoves(main_->State));
    }

    void bumpShowsTheButtonFaceBelowThePicture()
    {
        ShowMain();
        // Moves the picture up by 10 pixels, so window row y shows frame row y + 10: row 0 shows
        // 10 and row 469 shows 479. Rows 470 to 479 are left uncovered and must have the face
        // colour.
        main_->DXDraw->SetTop(-10);
        const QImage shot = main_->centralWidget()->grab().toImage();
        const QColor face = main_->palette().color(QPalette::Button);
        const QImage& frame = main_->DXDraw->Surface();
        for (int x : {0, 320, 639}) {
            QCOMPARE(shot.pixelColor(x, 470), face);
            QCOMPARE(shot.pixelColor(x, 479), face);
            QCOMPARE(shot.pixelColor(x, 469), frame.pixelColor(x, 479));
            QCOMPARE(shot.pixelColor(x, 0), frame.pixelColor(x, 10));
        }
    }

    void aFrameBumpsAndSoundsForWhatWasRunOver_data()
    {
        QTest::addColumn<bool>("dog0");
        QTest::addColumn<bool>("dog1");
        QTest::addColumn<bool>("dropping");
        QTest::addColumn<bool>("soundsOn");
        QTest::addColumn<int>("sounds");
        QTest::addColumn<bool>("bump");
        // The recording started first, on the first channel: a dog's yelp before the dropping's sound.
        QTest::addColumn<int>("first");
        const int dog = int(Recording::DogSound);
        const int dropping = int(Recording::DroppingSound);
        // In `first`, -1 means that no sound is expected, and the check of the channel is skipped.
        QTest::newRow("nothing") << false << false << false << true << 0 << false << -1;
        QTest::newRow("one dog") << false << true << false << true << 1 << true << dog;
        QTest::newRow("both dogs: two yelps, one bump") << true << true << false << true << 2 << true << dog;
        QTest::newRow("a dog and the dropping") << true << false << true << true << 2 << true << dog;
        QTest::newRow("the other dog and the dropping") << false << true << true << true << 2 << true << dog;
        QTest::newRow("the dropping bumps nothing") << false << false << true << true << 1 << false << dropping;
        // Turning sounds off silences them but leaves the bump, and the score changes as usual.
        QTest::newRow("sounds off, still a bump") << true << true << true << false << 0 << true << -1;
    }

    void aFrameBumpsAndSoundsForWhatWasRunOver()
    {
        QFETCH(bool, dog0);
        QFETCH(bool, dog1);
        QFETCH(bool, dropping);
        QFETCH(bool, soundsOn);
        QFETCH(int, sounds);
        QFETCH(bool, bump);
        QFETCH(int, first);
        ShowMain();
        // The device opens once the first picture shows.
        QVERIFY(WaitUntil([&] { return main_->DXSound.Initialized(); }));
        // A reference to the window's live state, so the assignments below set the scene directly.
        GameState& state = main_->State;
        // Dogs step exactly (-7, -1) and the road stands, so the next step decides it all.
        state.DogJitter = 1;
        state.DogPace = 1;
        state.Speed = 0;
        state.BikeX = 280;
        // One step takes a dog from (307, 401) to (300, 400), and the second from (307, 421) to
        // (300, 420). A dog that is to be missed starts at -100, outside the picture.
        state.Dogs[0] = TDog{307, dog0 ? 401 : -100, false};
        state.Dogs[1] = TDog{307, dog1 ? 421 : -100, false};
        state.DroppingX = 340;
        state.DroppingY = dropping ? 450 : 0;
        main_->Zvuky1->setChecked(soundsOn);
        // Released last, once the scene is complete.
        state.Paused = false;
        // X leaves 307 with the first step. Pausing right after it keeps further steps from
        // changing the score or the sounds.
        QVERIFY(WaitUntil([&] { return state.Dogs[0].X != 307; }));
        state.Paused = true;
        // Ten points for a dog and minus 100 for the dropping: a dog and the dropping give -90,
        // both dogs and the dropping -80.
        QCOMPARE(state.Score, (dog0 ? 10 : 0) + (dog1 ? 10 : 0) - (dropping ? 100 : 0));
        QCOMPARE(main_->DXSound.Playing(), sounds);
        if (first >= 0) {
            // The recordings are told apart by length alone, so equal lengths would make the
            // comparison below meaningless.
            QVERIFY(DecodedLength(Recording::DogSound) != DecodedLength(Recording::DroppingSound));
            QVERIFY(Mix_GetChunk(0) != nullptr);
            QCOMPARE(Mix_GetChunk(0)->alen, DecodedLength(Recording(first)));
        }
        QCOMPARE(main_->DXDraw->Top(), bump ? -10 : 0);
        // Stops every channel, so that sounds still playing are not counted in the next row.
        Mix_HaltChannel(-1);
    }
};

CYKLOBUCH_WIDGET_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
