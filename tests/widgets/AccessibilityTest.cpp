// What a screen reader finds: the picture named and described, the points as text that
// follows them and tells of a change only, the description's text box named, the menus.
#include "app/MainUnit.h"
#include "dialogs/PopisUnit.h"
#include "WidgetHelpers.h"
#include "WidgetTestMain.h"

#include <QAccessible>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <memory>

namespace {

// The name changes Qt was told of for one object.
const QObject* watched = nullptr;
int nameChanges = 0;

void CountNameChanges(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::NameChanged && event->object() == watched && watched != nullptr)
        ++nameChanges;
}

QAccessibleInterface* ScoreOf(QWidget* picture)
{
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(picture);
    for (int i = 0; i < canvas->childCount(); ++i) {
        if (QAccessibleInterface* part = canvas->child(i); part != nullptr && part->role() == QAccessible::StaticText)
            return part;
    }
    return nullptr;
}

QString NameOf(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
}

// The names of a menu's or the menu bar's items, the separators left out.
QStringList ItemNames(QWidget* menu)
{
    QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(menu);
    QStringList names;
    for (int i = 0; i < parent->childCount(); ++i) {
        if (QAccessibleInterface* item = parent->child(i); item->role() != QAccessible::Separator)
            names << item->text(QAccessible::Name);
    }
    return names;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TMain> main_;

private slots:
    void init()
    {
        // The offscreen platform has no screen reader to switch Qt's accessibility on; the
        // events go to our handler instead.
        QAccessible::installUpdateHandler(CountNameChanges);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        main_ = Opened<TMain>();
        QVERIFY(main_->isActiveWindow());
    }

    void cleanup()
    {
        main_.reset();
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
        watched = nullptr;
        nameChanges = 0;
    }

    void thePictureTheDescriptionAndTheMenusAreNamed()
    {
        QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(main_->DXDraw);
        QCOMPARE(canvas->role(), QAccessible::Canvas);
        QCOMPARE(canvas->text(QAccessible::Name), QStringLiteral("Hrací plocha"));
        const QString description = canvas->text(QAccessible::Description);
        for (const char* told : {"řídítka", "psi", "výkal", "šipkami vlevo a vpravo", "H a L", "4 a 6", "Ctrl+N", "Enter"})
            QVERIFY2(description.contains(QString::fromUtf8(told)), told);

        QAccessibleInterface* score = ScoreOf(main_->DXDraw);
        QVERIFY(score != nullptr);
        QCOMPARE(score->text(QAccessible::Name), QStringLiteral("Body: 0"));
        QCOMPARE(score->parent()->object(), main_->DXDraw);
        QCOMPARE(canvas->child(canvas->indexOfChild(score)), score);
        QVERIFY(main_->DXDraw->rect().contains(main_->DXDraw->mapFromGlobal(score->rect().center())));

        TPopis popis(main_.get());
        auto* memo = popis.findChild<QPlainTextEdit*>();
        QVERIFY(memo != nullptr);
        QCOMPARE(QAccessible::queryAccessibleInterface(memo)->role(), QAccessible::EditableText);
        QCOMPARE(NameOf(memo), QStringLiteral("Popis hry"));

        QCOMPARE(ItemNames(main_->menuBar()),
                 (QStringList{QStringLiteral("Soubor"), QStringLiteral("Nastavení"), QStringLiteral("Nápověda")}));
        QCOMPARE(ItemNames(main_->Soubor1),
                 (QStringList{QStringLiteral("Nová hra"), QStringLiteral("Pozastavit"), QStringLiteral("Konec")}));
    }

    void theScoreTextFollowsThePointsAndTellsOnlyOfChanges_data()
    {
        QTest::addColumn<bool>("dog0");
        QTest::addColumn<bool>("dog1");
        QTest::addColumn<bool>("dropping");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing run over: not a word") << false << false << false << QStringLiteral("Body: 0");
        QTest::newRow("a dog") << false << true << false << QStringLiteral("Body: 10");
        QTest::newRow("both dogs in one frame: one word") << true << true << false << QStringLiteral("Body: 20");
        QTest::newRow("a dog and the dropping") << true << false << true << QStringLiteral("Body: -90");
    }

    void theScoreTextFollowsThePointsAndTellsOnlyOfChanges()
    {
        QFETCH(bool, dog0);
        QFETCH(bool, dog1);
        QFETCH(bool, dropping);
        QFETCH(QString, text);
        QAccessibleInterface* score = ScoreOf(main_->DXDraw);
        QVERIFY(score != nullptr);
        watched = score->object();

        GameState& state = main_->State;
        // Dogs step exactly (-7, -1), also once the pace is recalibrated, and the road stands:
        // the first step decides it all, and the frames after it run over nothing more.
        state.DogJitter = 1;
        state.DogPace = state.DogPaceBase = 0;
        state.Speed = state.SpeedBase = 0;
        state.BikeX = 280;
        state.Dogs[0] = TDog{307, dog0 ? 401 : -100, false};
        state.Dogs[1] = TDog{307, dog1 ? 421 : -100, false};
        state.DroppingX = 340;
        state.DroppingY = dropping ? 450 : 0;
        state.Paused = false;
        constexpr int FramesAfterTheHit = 4;
        QVERIFY(WaitUntil([&] { return state.Dogs[0].X <= 307 - 7 * (1 + FramesAfterTheHit); }));
        state.Paused = true;

        const bool changed = text != QStringLiteral("Body: 0");
        QCOMPARE(score->text(QAccessible::Name), text);
        QCOMPARE(nameChanges, changed ? 1 : 0);

        // A new game puts the points back to 0, and says so if they were not.
        main_->Novhra1Click();
        QCOMPARE(score->text(QAccessible::Name), QStringLiteral("Body: 0"));
        QCOMPARE(nameChanges, changed ? 2 : 0);
    }
};

CYKLOBUCH_WIDGET_TEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
