#include "app/MainUnit.h"
#include "app/Timer.h"
#include "WidgetHelpers.h"
#include "WidgetTestMain.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace {

// Timers are never early, but a busy machine makes them late by any amount, so they are
// checked by what remains of their countdown against the time the test itself saw pass.
// Qt counts that time in whole milliseconds: one either way is rounding.
constexpr int Rounding = 1;

}  // namespace

class TimersTest : public QObject {
    Q_OBJECT

private slots:
    void changesRestartTheCountdownOnlyWhenTheyChangeSomething_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("same values") << true << 100 << false;
        QTest::newRow("new interval") << true << 200 << true;
    }

    void changesRestartTheCountdownOnlyWhenTheyChangeSomething()
    {
        QFETCH(bool, enabled);
        QFETCH(int, interval);
        QFETCH(bool, restarts);
        QElapsedTimer clock;
        qint64 tick = -1;
        clock.start();
        TTimer timer(100, true);
        timer.SetOnTimer([&] { tick = tick < 0 ? clock.elapsed() : tick; });
        // No events meanwhile, so that the timer cannot tick before the change.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        const qint64 before = clock.elapsed();
        timer.SetEnabled(enabled);
        timer.SetInterval(interval);
        const int remaining = timer.RemainingTime();
        const qint64 after = clock.elapsed();
        if (restarts) {
            QVERIFY2(remaining >= interval - (after - before) - Rounding, qPrintable(QString::number(remaining)));
        } else {
            QVERIFY2(remaining <= 100 - before + Rounding, qPrintable(QString::number(remaining)));
        }
        QVERIFY(WaitUntil([&] { return tick >= 0; }));
        const qint64 due = restarts ? before + interval : 100;
        QVERIFY2(tick >= due - Rounding, qPrintable(QString::number(tick)));
    }

    void switchedOffOrWithoutHandlerNothingTicks()
    {
        int ticks = 0;
        TTimer off(20, false);
        off.SetOnTimer([&] { ++ticks; });
        TTimer noHandler(20, true);
        RunFor(80);
        QCOMPARE(ticks, 0);
        QCOMPARE(noHandler.RemainingTime(), -1);
    }

    void paceIsMeasuredAfterATenthThenEveryHalfSecond()
    {
        QElapsedTimer clock;
        clock.start();
        TMain main;
        QCOMPARE(main.TimerPosun->Interval(), 100);
        main.show();
        QVERIFY(WaitUntil([&] { return main.TimerPosun->Interval() == 500; }));
        // The first measurement came no sooner than 100 ms after the window was made, and
        // started the half second anew.
        const qint64 sinceFirst = clock.elapsed() - 100;
        QVERIFY2(main.TimerPosun->RemainingTime() >= 500 - sinceFirst - Rounding,
                 qPrintable(QString::number(main.TimerPosun->RemainingTime())));
        // It found no rate yet and left the base steps (unless the machine was so slow that a
        // second of frames had passed before the test could look).
        if (main.DXTimer->MeasuredFps() == 0) {
            QCOMPARE(main.State.Speed, 2);
            QCOMPARE(main.State.Steer, 5);
            QCOMPARE(main.State.DogPace, 7);
        }
        // A later measurement rescales the steps for the rate counted over the last second.
        QVERIFY(WaitUntil([&] {
            const std::int32_t fps = main.DXTimer->MeasuredFps();
            return fps > 0 && main.State.PaceFactor == 100.0 / fps;
        }));
    }

    void twoHitsMakeOneBumpFromTheFirst()
    {
        TMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QElapsedTimer clock;
        clock.start();
        main.StartBump();
        QCOMPARE(main.DXDraw->Top(), -10);
        // No events meanwhile: the first bump is still on when the second hit comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        main.StartBump();
        QVERIFY2(main.TimerSkok->RemainingTime() <= 100 - clock.elapsed() + Rounding,
                 qPrintable(QString::number(main.TimerSkok->RemainingTime())));
        QVERIFY(WaitUntil([&] { return main.DXDraw->Top() == 0; }));
        QVERIFY2(clock.elapsed() >= 100 - Rounding, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!main.TimerSkok->Enabled());
    }

    void bumpEndsWhileThePauseHolds()
    {
        TMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Novhra1->trigger();
        main.StartBump();
        main.Pauza1->trigger();
        QVERIFY(main.State.Paused);
        QVERIFY(WaitUntil([&] { return main.DXDraw->Top() == 0; }));
    }
};

CYKLOBUCH_WIDGET_TEST_MAIN(TimersTest)
#include "TimersTest.moc"
