#include "app/MainUnit.h"
#include "app/Timer.h"
#include "WidgetHelpers.h"
#include "WidgetTestMain.h"

#include <QElapsedTimer>

#include <memory>

namespace {

// Timers may be late under load but never early; this is the slack for late.
constexpr int Late = 60;

}  // namespace

class TimersTest : public QObject {
    Q_OBJECT

private slots:
    void changesRestartTheCountdownOnlyWhenTheyChangeSomething_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("firstTick");  // ms from the timer's start
        QTest::newRow("same values") << true << 100 << 100;
        QTest::newRow("new interval") << true << 200 << 260;
    }

    void changesRestartTheCountdownOnlyWhenTheyChangeSomething()
    {
        QFETCH(bool, enabled);
        QFETCH(int, interval);
        QFETCH(int, firstTick);
        QElapsedTimer clock;
        qint64 tick = -1;
        TTimer timer(100, true);
        timer.SetOnTimer([&] { tick = tick < 0 ? clock.elapsed() : tick; });
        clock.start();
        RunFor(60);
        timer.SetEnabled(enabled);
        timer.SetInterval(interval);
        QVERIFY(WaitUntil([&] { return tick >= 0; }));
        QVERIFY2(tick >= firstTick - 5 && tick < firstTick + Late, qPrintable(QString::number(tick)));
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
        TMain main;
        QCOMPARE(main.TimerPosun->Interval(), 100);
        main.show();
        QVERIFY(WaitUntil([&] { return main.TimerPosun->Interval() == 500; }, 1000));
        QVERIFY(main.TimerPosun->RemainingTime() > 400);
        // The first measurement finds no rate yet and leaves the base steps.
        QCOMPARE(main.State.Speed, 2);
        QCOMPARE(main.State.Steer, 5);
        QCOMPARE(main.State.DogPace, 7);
        QVERIFY(WaitUntil([&] { return main.DXTimer->MeasuredFps() > 0; }, 2000));
        const std::int32_t fps = main.DXTimer->MeasuredFps();
        QVERIFY(WaitUntil([&] { return main.State.PaceFactor != 1.0 || fps == 100; }, 1500));
        QCOMPARE(main.State.PaceFactor, 100.0 / fps);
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
        RunFor(50);
        main.StartBump();
        QVERIFY(WaitUntil([&] { return main.DXDraw->Top() == 0; }, 1000));
        const qint64 ended = clock.elapsed();
        QVERIFY2(ended >= 95 && ended < 100 + Late, qPrintable(QString::number(ended)));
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
        QVERIFY(WaitUntil([&] { return main.DXDraw->Top() == 0; }, 1000));
    }
};

CYKLOBUCH_WIDGET_TEST_MAIN(TimersTest)
#include "TimersTest.moc"
