#include "MainUnit.h"
#include "WidgetHelpers.h"
#include "WidgetTestMain.h"

#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>

#include <memory>

namespace {

bool AtStartPositions(const GameState& state)
{
    return state.Dogs[0].X == 300 && state.Dogs[0].Y == 0 && state.Dogs[1].Y == 140 && state.Dashes[0] == 50
        && state.Posts[1].Dist == 120;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TMain> main_;

    void ShowMain()
    {
        main_ = Opened<TMain>();
        QVERIFY(main_->isActiveWindow());
    }

private slots:
    void cleanup() { main_.reset(); }

    void windowSettings()
    {
        ShowMain();
        QCOMPARE(main_->windowTitle(), QStringLiteral("Cyklobuch - nevhodné pro ochránce zvířat"));
        QCOMPARE(main_->centralWidget()->size(), QSize(640, 480));
        QCOMPARE(main_->centralWidget()->y(), main_->menuBar()->height());
        QCOMPARE(main_->DXDraw->geometry(), QRect(0, 0, 640, 480));
        QCOMPARE(main_->minimumSize(), main_->maximumSize());
        QVERIFY(!(main_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(main_->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(main_->centralWidget()->palette().color(main_->centralWidget()->backgroundRole()),
                 main_->palette().color(QPalette::Button));
        const QRect screen = main_->screen()->geometry();
        QVERIFY(qAbs(main_->geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(main_->geometry().center().y() - screen.center().y()) <= 1);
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

    void pausedSceneStandsStillWhileFramesRun()
    {
        ShowMain();
        const GameState before = main_->State;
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
        QVERIFY(main_->State.Dashes[0] > 50);
    }

    void sceneIsResetOnlyAtTheFirstActivation()
    {
        ShowMain();
        main_->Novhra1->trigger();
        QVERIFY(WaitUntil([&] { return main_->State.Dashes[0] > 60; }));
        TogglePause(main_->State);
        const GameState before = main_->State;

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_.get()));
        main_->showMinimized();
        main_->showNormal();
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_.get()));

        QCOMPARE(main_->State.Dashes, before.Dashes);
        QCOMPARE(main_->State.Dogs[0].Y, before.Dogs[0].Y);
        QCOMPARE(main_->State.Posts[0].Dist, before.Posts[0].Dist);
    }

    void bumpShowsTheButtonFaceBelowThePicture()
    {
        ShowMain();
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
};

CYKLOBUCH_WIDGET_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
