#include "app/MainUnit.h"
#include "dialogs/OProgramuUnit.h"
#include "dialogs/PopisUnit.h"
#include "WidgetHelpers.h"
#include "WidgetTestMain.h"

#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace {

// A key as the window system delivers it, through the menu's shortcuts.
void Shortcut(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
{
    static ulong timestamp = 0;
    const QString text = key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r") : QString();
    qt_sendShortcutOverrideEvent(window, ++timestamp, key, modifiers, text, repeat);
}

}  // namespace

class MenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TMain> main_;

    void ShowMain()
    {
        main_ = Opened<TMain>();
        QVERIFY(main_->isActiveWindow());
    }

    bool Moving()
    {
        const auto dashes = main_->State.Dashes;
        return WaitUntil([&] { return main_->State.Dashes != dashes; }, 500);
    }

private slots:
    void init() { qApp->setQuitOnLastWindowClosed(false); }
    void cleanup() { main_.reset(); }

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
            QCOMPARE(item.action->isCheckable(), item.action == main_->Zvuky1);
        }
        QVERIFY(main_->Zvuky1->isChecked());
    }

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
        main_->State.Score = 30;
        Shortcut(main_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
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
        for (int repeat = 0; repeat < 3; ++repeat)
            Shortcut(main_->menuBar(), Qt::Key_Return, Qt::NoModifier, true);
        QVERIFY(main_->State.Paused);  // four toggles in all

        Shortcut(main_.get(), Qt::Key_N, Qt::ControlModifier);
        main_->State.Score = 40;
        Shortcut(main_.get(), Qt::Key_N, Qt::ControlModifier, true);
        QCOMPARE(main_->State.Score, 0);
    }

    void commands()
    {
        ShowMain();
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
        QVERIFY(!Moving());
        main_->Pauza1->trigger();
        QVERIFY(Moving());

        main_->Zvuky1->trigger();
        QVERIFY(!main_->Zvuky1->isChecked());
        main_->Zvuky1->trigger();
        QVERIFY(main_->Zvuky1->isChecked());
        QCOMPARE(main_->Pauza1->text(), QStringLiteral("&Pozastavit"));  // never shows the pause state

        Shortcut(main_.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!main_->isVisible());
    }

    void openMenuHoldsTheFrames()
    {
        ShowMain();
        main_->Novhra1->trigger();
        QVERIFY(Moving());
        main_->Soubor1->popup(main_->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(main_->Soubor1));
        QVERIFY(!Moving());
        QVERIFY(!main_->State.Paused);
        main_->Soubor1->close();
        QVERIFY(Moving());
    }

    void walkingTheMenuBarHoldsTheFrames()
    {
        ShowMain();
        main_->Novhra1->trigger();
        QTest::keyClick(main_.get(), Qt::Key_Alt);
        QVERIFY(main_->MainMenu1->hasFocus());
        QVERIFY(!Moving());
        QTest::keyClick(main_->MainMenu1, Qt::Key_Escape);
        QVERIFY(!main_->MainMenu1->hasFocus());
        QVERIFY(Moving());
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
        OnNextModal([&](QWidget* dialog) {
            pausedInside = main_->State.Paused;
            framesInside = qobject_cast<TOProgramu*>(dialog) != nullptr
                && WaitUntil([&] { return main_->DXTimer->MeasuredFps() > 0; }, 2000);
            frozenInside = !Moving();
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
            movingInside = Moving();
            dialog->close();
        });
        Shortcut(main_.get(), Qt::Key_F1);
        QVERIFY(isDescription);
        QVERIFY(movingInside);
        QVERIFY(!main_->State.Paused);
        QVERIFY(Moving());  // and on from where it stood
    }
};

CYKLOBUCH_WIDGET_TEST_MAIN(MenuTest)
#include "MenuTest.moc"
