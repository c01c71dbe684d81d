/*
 * Tests steering with the keyboard in a running game. StartGame opens the window, starts a new
 * game and moves the dogs out of the way; the tests then hold keys down with keyPress and watch
 * State.BikeX. BikeMoves waits for a change, while BikeStaysPut looks for the lack of one over
 * several steps of the world.
 */
#include "app/MainUnit.h"
#include "WidgetHelpers.h"
#include "WidgetTestMain.h"

#include <memory>

class SteeringTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TMain> main_;

    void StartGame()
    {
        main_ = Opened<TMain>();
        QVERIFY(main_->isActiveWindow());
        main_->Novhra1->trigger();
        // Dogs far up the road, so that nothing is run over meanwhile.
        for (TDog& dog : main_->State.Dogs)
            dog.Y = -1000000;
    }

    bool BikeMoves()
    {
        const std::int32_t before = main_->State.BikeX;
        return WaitUntil([&] { return main_->State.BikeX != before; });
    }

    // Over the next steps of the world, each of which reads the keys; over a while when paused.
    bool BikeStaysPut()
    {
        const std::int32_t before = main_->State.BikeX;
        if (main_->State.Paused) {
            RunFor(LookoutMs);
        } else {
            // A world that stops gives false, so that a bike standing in a halted world does not
            // pass for one that ignores the keys.
            for (int step = 0; step < 3; ++step) {
                if (!WorldMoves(main_->State))
                    return false;
            }
        }
        return main_->State.BikeX == before;
    }

private slots:
    void cleanup() { main_.reset(); }

    void heldKeysSteerToTheClamps_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("clamp");
        QTest::newRow("Right") << int(Qt::Key_Right) << int(Qt::NoModifier) << 520;
        QTest::newRow("L") << int(Qt::Key_L) << int(Qt::NoModifier) << 520;
        QTest::newRow("keypad 6") << int(Qt::Key_6) << int(Qt::KeypadModifier) << 520;
        QTest::newRow("Left") << int(Qt::Key_Left) << int(Qt::NoModifier) << -20;
        QTest::newRow("H") << int(Qt::Key_H) << int(Qt::NoModifier) << -20;
        // Without NumLock the key arrives as an arrow with the keypad modifier, not as a digit.
        QTest::newRow("keypad 4 without NumLock") << int(Qt::Key_Left) << int(Qt::KeypadModifier) << -20;
    }

    void heldKeysSteerToTheClamps()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, clamp);
        StartGame();
        QTest::keyPress(main_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(WaitUntil([&] { return main_->State.BikeX == clamp; }));
        // The key is still down here, so staying put proves that the clamp holds against it.
        QVERIFY(BikeStaysPut());
        QCOMPARE(main_->State.BikeX, clamp);
        QTest::keyRelease(main_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Well between the clamps of -20 and 520, so a key wrongly taken as held could move the
        // bike either way.
        main_->State.BikeX = 250;
        QVERIFY(BikeStaysPut());
    }

    void bothDirectionsCancel()
    {
        StartGame();
        QTest::keyPress(main_.get(), Qt::Key_H);
        QTest::keyPress(main_.get(), Qt::Key_Right);
        QVERIFY(BikeStaysPut());
        // With H released, Right alone is left and must steer without being pressed again.
        QTest::keyRelease(main_.get(), Qt::Key_H);
        QVERIFY(BikeMoves());
        QTest::keyRelease(main_.get(), Qt::Key_Right);
    }

    void pausedGameReadsNoKeysUntilItResumes()
    {
        StartGame();
        main_->Pauza1->trigger();
        QTest::keyPress(main_.get(), Qt::Key_Left);
        QVERIFY(BikeStaysPut());
        main_->Pauza1->trigger();
        QVERIFY(BikeMoves());  // the first frames after resuming read the key still held
        QTest::keyRelease(main_.get(), Qt::Key_Left);
    }

    void noSteeringWhileADialogIsInFront()
    {
        StartGame();
        QTest::keyPress(main_.get(), Qt::Key_Right);
        QVERIFY(BikeMoves());
        // Starts as true, the failing value, so the test cannot pass if the handler never runs.
        bool steeredInside = true;
        bool worldMovedInside = false;
        OnNextModal([&](QWidget* dialog) {
            QTest::keyPress(dialog, Qt::Key_Left);
            // Right is still held from before and Left is pressed in the dialog; neither may
            // change this position while the world takes a step.
            const std::int32_t bikeX = main_->State.BikeX;
            worldMovedInside = WorldMoves(main_->State);
            steeredInside = main_->State.BikeX != bikeX;
            QTest::keyRelease(dialog, Qt::Key_Left);
            dialog->close();
        });
        main_->Popis1->trigger();
        QVERIFY(!steeredInside);
        QVERIFY(worldMovedInside);
        QTest::keyRelease(main_.get(), Qt::Key_Right);
    }
};

CYKLOBUCH_WIDGET_TEST_MAIN(SteeringTest)
#include "SteeringTest.moc"
