/*
 * Tests the main window's menus, shortcuts and commands, and above all how menus and dialogs stop
 * the game. Two things can stop it: a hold counted by DXTimer while the menu bar is in use, and
 * the flag State.Paused. Each test opens a fresh window into main_ through ShowMain, and cleanup
 * destroys it. The long key and mouse sequences are table rows of text: Steps parses them, Perform
 * carries out one step, and ExpectHoldFollowsTheBar compares what the bar shows with the number of
 * holds. Modal dialogs are dealt with by a handler that must be registered before the action that
 * opens them.
 */
#include "app/MainUnit.h"
#include "dialogs/OProgramuUnit.h"
#include "dialogs/PopisUnit.h"
#include "WidgetHelpers.h"
#include "WidgetTestMain.h"

#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include <memory>

namespace {

// What a player sees of the menu bar.
enum class Bar { Idle, Walked, MenuOpen };

// Gives the word used in failure messages; "menu" and "walked" are also the words that Steps
// reads.
const char* Describe(Bar bar)
{
    switch (bar) {
    case Bar::Idle: return "idle";
    case Bar::Walked: return "walked";
    case Bar::MenuOpen: return "menu";
    }
    // Reached only by a value outside the enumerators; it keeps the function from running off its
    // end without a result.
    return "?";
}

// One step of a sequence and the state of the bar it leaves, written "Alt+S=menu".
struct Step {
    QString action;
    Bar expected;
};

// Splits the sequence at spaces and each word at "=". "Alt+S=menu Esc=walked" becomes {"Alt+S",
// MenuOpen} and {"Esc", Walked}. The steps stay in their written order, because each one starts
// from the state that the one before it left.
QList<Step> Steps(const QString& sequence)
{
    QList<Step> steps;
    for (const QString& word : sequence.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(u'=');
        // value(1) returns an empty string when the word has no "=", and any state other than
        // "menu" or "walked" reads as Idle.
        const QString state = parts.value(1);
        const Bar expected = state == u"menu" ? Bar::MenuOpen : state == u"walked" ? Bar::Walked : Bar::Idle;
        steps.append({parts.value(0), expected});
    }
    return steps;
}

// A key as the window system delivers it, through the menu's shortcuts.
void Shortcut(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
{
    // Shared by all calls, so that each key carries a later time than the one before it, as real
    // input does.
    static ulong timestamp = 0;
    // The two Enter keys carry a carriage return as their text; the other keys are sent with no
    // text, because shortcuts match on key and modifiers.
    const QString text = key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r") : QString();
    qt_sendShortcutOverrideEvent(window, ++timestamp, key, modifiers, text, repeat);
}

// Swallows every event of what it watches, as if nothing reached it.
class Deaf : public QObject {
protected:
    bool eventFilter(QObject*, QEvent*) override { return true; }
};

}  // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after each test and each
// data row; the methods above them are helpers. A QVERIFY that fails inside a helper returns from
// that helper alone, so a caller that must stop has to ask QTest::currentTestFailed().
class MenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TMain> main_;

    // Must come first in a test, as the other helpers use main_ without checking it. The window
    // has to be active, or keys and shortcuts would not reach it.
    void ShowMain()
    {
        main_ = Opened<TMain>();
        QVERIFY(main_->isActiveWindow());
    }

    // A title is drawn in the highlight colour: its menu is open, or the keyboard is on it.
    bool TitleHighlighted() const
    {
        // Enough pixels to mean a filled title rather than a few stray ones: a patch of 10 by 10
        // just reaches the limit, 99 pixels do not.
        constexpr int HighlightedPixels = 100;
        // Renders the bar afresh into an image, so the answer comes from what is painted and not
        // from what the bar says of itself.
        const QImage bar = main_->MainMenu1->grab().toImage();
        // The comparison below is exact, so blended pixels at the edges of letters do not count.
        const QRgb highlight = main_->MainMenu1->palette().color(QPalette::Highlight).rgb();
        int count = 0;
        for (int y = 0; y < bar.height(); ++y) {
            for (int x = 0; x < bar.width(); ++x)
                count += bar.pixel(x, y) == highlight ? 1 : 0;
        }
        return count >= HighlightedPixels;
    }

    // Menus are asked first because the title of an open menu is highlighted too; a highlight
    // means Walked only when none of the three menus is visible.
    Bar Seen() const
    {
        for (QMenu* menu : {main_->Soubor1, main_->Nastaven1, main_->Npovda1}) {
            if (menu->isVisible())
                return Bar::MenuOpen;
        }
        return TitleHighlighted() ? Bar::Walked : Bar::Idle;
    }

    // Keys go where the window system sends them: to the focused window, and from there to an open menu.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Null when no window of the application has the focus; the key then goes to the main
        // window.
        QWindow* focused = QGuiApplication::focusWindow();
        QTest::keyClick(focused != nullptr ? focused : main_->windowHandle(), key, modifiers);
    }

    // The point is given in the widget's own coordinates and mapped to the window. Sending the
    // click to the window and not to the widget leaves the routing to Qt, so an open menu gets it
    // first, as with a real mouse.
    void Click(QWidget* widget, QPoint at)
    {
        QTest::mouseClick(main_->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(main_.get(), at));
    }

    // Activation is granted by the window system and may come later, so the method waits for it; a
    // step that followed at once could still meet the old active window.
    void Activate(QWidget* window)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    // The hold follows the bar at once, in the event that changed it; the picture
    // has the focus whenever the bar does not walk.
    void ExpectHoldFollowsTheBar(const QString& after, Bar expected)
    {
        // Read once, so that the messages and the expected number of holds speak of the same
        // moment.
        const Bar seen = Seen();
        QVERIFY2(seen == expected, qPrintable(QStringLiteral("after %1 the bar is %2, not %3")
                                                  .arg(after, Describe(seen), Describe(expected))));
        // Walking and an open menu both count as one hold. Going from walked to menu must not add
        // a second, or leaving the bar would release one and keep the frames stopped.
        const int holds = seen == Bar::Idle ? 0 : 1;
        QVERIFY2(main_->DXTimer->Holds() == holds,
                 qPrintable(QStringLiteral("after %1 (%2) the frames are held %3 times")
                                .arg(after, Describe(seen))
                                .arg(main_->DXTimer->Holds())));
        // The focus is checked only for an idle bar in an active window: a walked bar has the
        // keyboard itself, and an inactive window has none to give.
        if (seen != Bar::Idle || !main_->isActiveWindow())
            return;
        // Unlike the hold, which is checked without waiting, the focus may arrive a little later.
        QVERIFY2(WaitUntil([&] { return main_->DXDraw->hasFocus(); }),
                 qPrintable(QStringLiteral("after %1 the picture has not the focus").arg(after)));
    }

    // F1 and "O programu" open a dialog: under it the bar is idle, and Esc closes it.
    void CheckAndCloseTheNextDialog(const QString& after)
    {
        // Called before the key that opens the dialog, since control comes back from that key only
        // after the dialog has closed. The text is captured by value because the handler runs when
        // this method has already returned.
        OnNextModal([this, after](QWidget* dialog) {
            ExpectHoldFollowsTheBar(after + QStringLiteral(" (in the dialog)"), Bar::Idle);
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        });
    }

    // Carries out one step by its name. A name it does not know fails the test, but only this
    // method returns, so the caller must look at currentTestFailed. The steps Deactivate and
    // Minimise need other_ to exist.
    void Perform(const QString& action)
    {
        if (action == u"Alt") {
            Key(Qt::Key_Alt);
        } else if (action.startsWith(u"Alt+")) {
            // Qt's codes for the letter keys equal their capital letters, so the last character of
            // "Alt+S" converts straight to Qt::Key_S.
            Key(Qt::Key(action.back().unicode()), Qt::AltModifier);
        } else if (action == u"Esc") {
            Key(Qt::Key_Escape);
        } else if (action == u"Right") {
            Key(Qt::Key_Right);
        } else if (action == u"Down") {
            Key(Qt::Key_Down);
        } else if (action == u"S" || action == u"O") {
            // Both letters pick something by its mnemonic: S opens the first menu from the walked
            // bar, O chooses "O programu" in an open menu. Only O brings up a dialog, so only O
            // prepares for one.
            if (action == u"O")
                CheckAndCloseTheNextDialog(action);
            Key(Qt::Key(action.front().unicode()));
        } else if (action == u"F1") {
            CheckAndCloseTheNextDialog(action);
            Key(Qt::Key_F1);
        } else if (action == u"Deactivate") {
            Activate(other_.get());
        } else if (action == u"Activate") {
            Activate(main_.get());
        } else if (action == u"Minimise") {
            // A window manager gives the focus to another window.
            main_->showMinimized();
            Activate(other_.get());
        } else if (action == u"Restore") {
            main_->showNormal();
            Activate(main_.get());
        } else if (action == u"ClickPicture") {
            Click(main_->DXDraw, main_->DXDraw->rect().center());
        } else if (action == u"ClickTitle") {
            // actionGeometry gives the rectangle of the title within the bar, so the click hits
            // the title whatever the font or style.
            Click(main_->MainMenu1, main_->MainMenu1->actionGeometry(main_->Soubor1->menuAction()).center());
        } else {
            QFAIL(qPrintable(QStringLiteral("no step called %1").arg(action)));
        }
    }

    // A second window that can take the activation away from the main one; null in the tests that
    // do not create it.
    std::unique_ptr<QWidget> other_;

private slots:
    // By default Qt quits when the last window closes. These tests close their windows again and
    // again in one process, and later tests still need a running application.
    void init() { qApp->setQuitOnLastWindowClosed(false); }
    void cleanup()
    {
        // Runs after a failed test too, when either window may still be open; resetting an empty
        // pointer does nothing.
        other_.reset();
        main_.reset();
    }

    void menuTree()
    {
        ShowMain();
        struct Item {
            QAction* action;
            QString text;
            QString shortcut;
        };
        const QList<QAction*> menus = main_->MainMenu1->actions();
        QCOMPARE(menus.size(), 3);
        QCOMPARE(menus[0]->text(), QStringLiteral("&Soubor"));
        QCOMPARE(menus[1]->text(), QStringLiteral("N&astavení"));
        QCOMPARE(menus[2]->text(), QStringLiteral("&Nápověda"));
        // Compares the action pointers in order, so a moved, added or missing entry or separator
        // fails here.
        QCOMPARE(main_->Soubor1->actions(),
                 (QList<QAction*>{main_->Novhra1, main_->N1, main_->Pauza1, main_->N2, main_->Konec1}));
        QVERIFY(main_->N1->isSeparator() && main_->N2->isSeparator());
        QCOMPARE(main_->Nastaven1->actions(), QList<QAction*>{main_->Zvuky1});
        QCOMPARE(main_->Npovda1->actions(), (QList<QAction*>{main_->Oprogramu1, main_->Popis1}));
        const Item items[] = {
            {main_->Novhra1, QStringLiteral("&Nová hra"), QStringLiteral("Ctrl+N")},
            {main_->Pauza1, QStringLiteral("&Pozastavit"), QStringLiteral("Enter")},
            {main_->Konec1, QStringLiteral("&Konec"), QStringLiteral("Ctrl+Q")},
            {main_->Zvuky1, QStringLiteral("&Zvuky"), QStringLiteral("Ctrl+Z")},
            {main_->Oprogramu1, QStringLiteral("&O programu"), QString()},
            {main_->Popis1, QStringLiteral("&Popis"), QStringLiteral("F1")},
        };
        for (const Item& item : items) {
            QCOMPARE(item.action->text(), item.text);
            QCOMPARE(item.action->shortcut().toString(QKeySequence::NativeText), item.shortcut);
            QVERIFY(item.action->isEnabled() && item.action->isVisible());
            // The sound entry is the only one with a check mark; for the other five the right side
            // is false.
            QCOMPARE(item.action->isCheckable(), item.action == main_->Zvuky1);
        }
        QVERIFY(main_->Zvuky1->isChecked());
    }

    // The three flags tell what the key changes, not the state it leaves. "pauses" means that the
    // pause is switched, so Ctrl+N has it as well: a new game ends the pause in which the window
    // opens.
    void shortcutsFireOnlyOnTheirExactKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("pauses");
        QTest::addColumn<bool>("startsAnew");
        QTest::addColumn<bool>("togglesSounds");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << false << false;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << false << false;
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false << false << false;
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << false << false;
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Qt::ControlModifier) << true << true << false;
        QTest::newRow("Ctrl+Shift+N") << int(Qt::Key_N) << int(Qt::ControlModifier | Qt::ShiftModifier) << false
                                      << false << false;
        QTest::newRow("N") << int(Qt::Key_N) << int(Qt::NoModifier) << false << false << false;
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << false << false << true;
        QTest::newRow("Alt+Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::AltModifier) << false << false
                                    << false;
    }

    void shortcutsFireOnlyOnTheirExactKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, pauses);
        QFETCH(bool, startsAnew);
        QFETCH(bool, togglesSounds);
        ShowMain();
        // Any score but 0 would do; it makes a new game visible, since that sets the score to 0.
        main_->State.Score = 30;
        Shortcut(main_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The window opens paused with sounds on, hence the negations: "Enter" has pauses = true
        // and must leave Paused false, while "Shift+Enter" has false and must leave it true.
        QCOMPARE(main_->State.Paused, !pauses);
        QCOMPARE(main_->State.Score, startsAnew ? 0 : 30);
        QCOMPARE(main_->Zvuky1->isChecked(), !togglesSounds);
    }

    void shortcutsWorkWhateverHasTheFocusAndRepeat()
    {
        ShowMain();
        main_->menuBar()->setFocus();  // focus away from the picture
        main_->State.Score = 30;
        Shortcut(main_->menuBar(), Qt::Key_Return);
        QVERIFY(!main_->State.Paused);
        // Starting from running, the three repeats give paused, running, paused. If repeats were
        // ignored, the game would still be running after the loop.
        for (int repeat = 0; repeat < 3; ++repeat)
            Shortcut(main_->menuBar(), Qt::Key_Return, Qt::NoModifier, true);
        QVERIFY(main_->State.Paused);  // four toggles in all

        Shortcut(main_.get(), Qt::Key_N, Qt::ControlModifier);
        // Set again between the two keys, so that only the repeated Ctrl+N can bring the score
        // back to 0.
        main_->State.Score = 40;
        Shortcut(main_.get(), Qt::Key_N, Qt::ControlModifier, true);
        QCOMPARE(main_->State.Score, 0);
    }

    void commands()
    {
        ShowMain();
        // Values unlike those of a new game, so that each reset shows. The place of the bike is
        // the exception: it must survive at 100.
        main_->State.BikeX = 100;
        main_->State.Score = -50;
        main_->State.DroppingY = 450;
        main_->State.DroppingHit = true;
        main_->Novhra1->trigger();
        QVERIFY(!main_->State.Paused);
        QCOMPARE(main_->State.Score, 0);
        QCOMPARE(main_->State.DroppingY, 0);
        QVERIFY(!main_->State.DroppingHit);
        QCOMPARE(main_->State.BikeX, 100);

        main_->Pauza1->trigger();
        QVERIFY(main_->State.Paused);
        QVERIFY(WorldStandsStill(main_->State));
        main_->Pauza1->trigger();
        QVERIFY(WorldMoves(main_->State));

        main_->Zvuky1->trigger();
        QVERIFY(!main_->Zvuky1->isChecked());
        main_->Zvuky1->trigger();
        QVERIFY(main_->Zvuky1->isChecked());
        QCOMPARE(main_->Pauza1->text(), QStringLiteral("&Pozastavit"));  // never shows the pause state

        // Ctrl+Q closes the window without destroying it; main_ still owns it and can be asked
        // whether it is visible.
        Shortcut(main_.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!main_->isVisible());
    }

    void openMenuHoldsTheFrames()
    {
        ShowMain();
        main_->Novhra1->trigger();
        QVERIFY(WorldMoves(main_->State));
        // Opens the menu on its own and not through the bar. popup returns at once, so the test
        // can go on while the menu is open.
        main_->Soubor1->popup(main_->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(main_->Soubor1));
        QVERIFY(WorldStandsStill(main_->State));
        // The hold stops the world without setting the pause, so closing the menu is enough to
        // make it move again.
        QVERIFY(!main_->State.Paused);
        main_->Soubor1->close();
        QVERIFY(WorldMoves(main_->State));
    }

    void walkingTheMenuBarHoldsTheFrames()
    {
        ShowMain();
        main_->Novhra1->trigger();
        QTest::keyClick(main_.get(), Qt::Key_Alt);
        QVERIFY(main_->MainMenu1->hasFocus());
        QVERIFY(WorldStandsStill(main_->State));
        QTest::keyClick(main_->MainMenu1, Qt::Key_Escape);
        QVERIFY(!main_->MainMenu1->hasFocus());
        QVERIFY(WorldMoves(main_->State));
    }

    // Esc goes back one level, from menu to walked and then to idle, whereas Alt or a click on the
    // picture leaves an open menu for idle at once. Steps that open a dialog also close it, so an
    // Esc after them goes to the main window. The runs of five Escapes show that an idle bar
    // neither starts walking nor changes the count of holds.
    void holdFollowsTheMenuBar_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::newRow("Alt, Alt") << "Alt=walked Alt=idle";
        QTest::newRow("Alt, Esc") << "Alt=walked Esc=idle";
        QTest::newRow("Alt, Right, letter") << "Alt=walked Right=walked S=menu Esc=walked Esc=idle";
        QTest::newRow("Alt, Down") << "Alt=walked Down=menu Esc=walked Esc=idle";
        QTest::newRow("Alt+S, Esc, Esc") << "Alt+S=menu Esc=walked Esc=idle";
        QTest::newRow("Alt+S, Alt") << "Alt+S=menu Alt=idle";
        QTest::newRow("Alt+S while walked") << "Alt=walked Alt+S=menu Esc=walked Esc=idle";
        QTest::newRow("Alt, F1") << "Alt=walked F1=idle Esc=idle";
        QTest::newRow("Alt+A, Esc, F1, Esc, five Escapes")
            << "Alt+A=menu Esc=walked F1=idle Esc=idle Esc=idle Esc=idle Esc=idle Esc=idle";
        QTest::newRow("About from the menu") << "Alt+N=menu O=idle Esc=idle";
        QTest::newRow("walked, deactivated") << "Alt=walked Deactivate=idle Activate=idle Esc=idle";
        QTest::newRow("menu open, deactivated") << "Alt+S=menu Deactivate=idle Activate=idle Esc=idle";
        QTest::newRow("Alt+S, minimise, restore, five Escapes")
            << "Alt+S=menu Minimise=idle Restore=idle Esc=idle Esc=idle Esc=idle Esc=idle Esc=idle";
        QTest::newRow("walked, minimise, restore") << "Alt+S=menu Esc=walked Minimise=idle Restore=idle";
        QTest::newRow("walked, click on the picture") << "Alt=walked ClickPicture=idle";
        QTest::newRow("menu open, click on the picture") << "Alt+S=menu ClickPicture=idle";
        QTest::newRow("title clicked twice") << "ClickTitle=menu ClickTitle=idle";
        QTest::newRow("title clicked, Esc, Esc") << "ClickTitle=menu Esc=walked Esc=idle";
        QTest::newRow("title clicked, then the picture") << "ClickTitle=menu ClickPicture=idle";
    }

    void holdFollowsTheMenuBar()
    {
        QFETCH(QString, sequence);
        ShowMain();
        other_ = std::make_unique<QWidget>();
        other_->show();
        // Both windows are made active once, the main one last, so that every sequence starts with
        // the player in the game.
        Activate(other_.get());
        Activate(main_.get());
        // Ends the opening pause; otherwise the world would stand still at the end even with no
        // hold left.
        main_->Novhra1->trigger();
        QString done;
        for (const Step& step : Steps(sequence)) {
            // Collects the steps so far, such as "Alt+S, Esc", so that a failure message names the
            // whole path to the wrong state.
            done += (done.isEmpty() ? QString() : QStringLiteral(", ")) + step.action;
            Perform(step.action);
            // Perform may have failed inside a helper, which does not end this test; without the
            // check the next step would run from an unknown state.
            if (QTest::currentTestFailed())
                return;
            ExpectHoldFollowsTheBar(done, step.expected);
            if (QTest::currentTestFailed())
                return;
        }
        // Every sequence ends idle with the main window active, so the world must be running
        // again.
        QVERIFY(WorldMoves(main_->State));
        other_.reset();
    }

    // Esc in a menu of its own, or a click outside a menu, closes it from inside: the bar is told
    // nothing, yet the hold must end.
    void aMenuClosingByItselfEndsTheHold_data()
    {
        QTest::addColumn<bool>("byEsc");
        QTest::newRow("Esc in the menu") << true;
        QTest::newRow("a click outside it") << false;
    }

    void aMenuClosingByItselfEndsTheHold()
    {
        QFETCH(bool, byEsc);
        ShowMain();
        main_->Novhra1->trigger();
        if (byEsc)
            main_->Soubor1->popup(main_->mapToGlobal(QPoint(0, 0)));
        else
            Perform(QStringLiteral("ClickTitle"));
        QVERIFY(WaitUntil([&] { return main_->Soubor1->isVisible(); }));
        QCOMPARE(main_->DXTimer->Holds(), 1);
        Deaf deaf;
        // Installed only now, because opening the menu by a click on the title needs the bar to
        // receive its events.
        main_->MainMenu1->installEventFilter(&deaf);
        if (byEsc)
            QTest::keyClick(main_->Soubor1->windowHandle(), Qt::Key_Escape);
        else
            Perform(QStringLiteral("ClickPicture"));
        // Neither this nor the count of holds is waited for: both must be settled when the key or
        // click has been delivered.
        QVERIFY(!main_->Soubor1->isVisible());
        QCOMPARE(main_->DXTimer->Holds(), 0);
        main_->MainMenu1->removeEventFilter(&deaf);
        QVERIFY(WorldMoves(main_->State));
    }

    // Whatever control had the focus when the player left the window, the picture takes the
    // keyboard back when the window is active again.
    void thePictureTakesTheFocusBackWhenTheWindowIsActiveAgain()
    {
        ShowMain();
        other_ = std::make_unique<QWidget>();
        other_->show();
        // Gives the bar the focus without walking it, as the next check confirms, so no hold or
        // open menu is involved.
        main_->MainMenu1->setFocus();
        QVERIFY(!main_->MainMenu1->Busy());
        Activate(other_.get());
        Activate(main_.get());
        QVERIFY(WaitUntil([&] { return main_->DXDraw->hasFocus(); }));
    }

    void aboutHoldsTheWorldAndRestoresThePause_data()
    {
        QTest::addColumn<bool>("pausedBefore");
        QTest::newRow("running") << false;
        QTest::newRow("paused") << true;
    }

    void aboutHoldsTheWorldAndRestoresThePause()
    {
        QFETCH(bool, pausedBefore);
        ShowMain();
        main_->Novhra1->trigger();
        main_->State.Paused = pausedBefore;
        bool pausedInside = false;
        bool frozenInside = false;
        bool framesInside = false;
        bool shortcutsIgnored = false;
        // Capturing by reference works because trigger() below returns only after the dialog has
        // closed. Results go into flags that are checked afterwards: a QVERIFY failing in here
        // would leave the handler before dialog->close().
        OnNextModal([&](QWidget* dialog) {
            pausedInside = main_->State.Paused;
            // Frames must still be measured in the dialog although the world stands, which tells
            // this pause apart from a hold of the timer. The cast comes first, so a different
            // dialog gives false without waiting.
            framesInside = qobject_cast<TOProgramu*>(dialog) != nullptr
                && WaitUntil([&] { return main_->DXTimer->MeasuredFps() > 0; });
            frozenInside = WorldStandsStill(main_->State);
            Shortcut(main_.get(), Qt::Key_N, Qt::ControlModifier);
            Shortcut(main_.get(), Qt::Key_Return);
            shortcutsIgnored = main_->State.Paused && main_->Zvuky1->isChecked();
            dialog->close();
        });
        main_->Oprogramu1->trigger();
        QVERIFY(pausedInside);
        QVERIFY(framesInside);
        QVERIFY(frozenInside);
        QVERIFY(shortcutsIgnored);
        QCOMPARE(main_->State.Paused, pausedBefore);
    }

    void descriptionLetsTheWorldGoOn()
    {
        ShowMain();
        main_->Novhra1->trigger();
        bool movingInside = false;
        bool isDescription = false;
        OnNextModal([&](QWidget* dialog) {
            isDescription = qobject_cast<TPopis*>(dialog) != nullptr;
            // Must be measured before the dialog closes; afterwards a moving world would prove
            // nothing about the time inside.
            movingInside = WorldMoves(main_->State);
            dialog->close();
        });
        Shortcut(main_.get(), Qt::Key_F1);
        QVERIFY(isDescription);
        QVERIFY(movingInside);
        QVERIFY(!main_->State.Paused);
        QVERIFY(WorldMoves(main_->State));  // and on from where it stood
    }
};

// The generated moc source is included below because the class with Q_OBJECT is declared in this
// source file and not in a header.
CYKLOBUCH_WIDGET_TEST_MAIN(MenuTest)
#include "MenuTest.moc"
