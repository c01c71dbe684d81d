// What a screen reader finds: the picture named and described in one sentence, the
// points as text that follows them and tells of a change only, the news of the game said
// once per change and never per frame, the description's text box named, the menus.
#include "app/MainUnit.h"
#include "dialogs/PopisUnit.h"
#include "input/KeyMap.h"
#include "WidgetHelpers.h"
#include "WidgetTestMain.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <memory>

namespace {

// What Qt was told, and of what: the object's role and its name at that moment.
struct Told {
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
};
std::vector<Told> told;

void Record(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::NameChanged && event->type() != QAccessible::ObjectShow)
        return;
    if (QAccessibleInterface* part = event->accessibleInterface())
        told.push_back({event->type(), part->role(), part->text(QAccessible::Name)});
}

// The names of what was said, in order: each a notification that showed.
QStringList Said()
{
    QStringList said;
    for (const Told& each : told) {
        if (each.type == QAccessible::ObjectShow && each.role == QAccessible::Notification)
            said << each.name;
    }
    return said;
}

int ScoreChanges()
{
    return static_cast<int>(std::count_if(told.begin(), told.end(), [](const Told& each) {
        return each.type == QAccessible::NameChanged && each.role == QAccessible::StaticText;
    }));
}

QAccessibleInterface* FindUnder(QAccessibleInterface* parent, QAccessible::Role role)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* part = parent->child(i);
        if (part == nullptr)
            continue;
        if (part->role() == role)
            return part;
        if (QAccessibleInterface* deeper = FindUnder(part, role))
            return deeper;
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

// Stands in for Qt's bridge to a screen reader: it takes every key event that comes from
// the window system, in front of the game's own filters, and keeps it.
class KeyHoldingBridge : public QObject {
public:
    KeyHoldingBridge() { qApp->installEventFilter(this); }
    ~KeyHoldingBridge() override { qApp->removeEventFilter(this); }

    QList<int> held;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->spontaneous() && event->type() == QEvent::KeyPress) {
            held << static_cast<QKeyEvent*>(event)->key();
            return true;
        }
        return false;
    }
};

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TMain> main_;

    // Runs the first step of a world set up to run over what the row asks for, and a few more.
    void RunOver(bool dog0, bool dog1, bool dropping)
    {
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
    }

    // Until a phrase waiting for its turn has been said.
    static void OutwaitTheSpacing() { RunFor(Announcer::SpacingMs * 2); }

private slots:
    void init()
    {
        // The offscreen platform has no screen reader to switch Qt's accessibility on; the
        // events go to our handler instead.
        QAccessible::installUpdateHandler(Record);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        main_ = Opened<TMain>();
        QVERIFY(main_->isActiveWindow());
        told.clear();
    }

    void cleanup()
    {
        main_.reset();
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
        told.clear();
    }

    void thePictureTheDescriptionAndTheMenusAreNamed()
    {
        QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(main_->DXDraw);
        QCOMPARE(canvas->role(), QAccessible::Canvas);
        QCOMPARE(canvas->text(QAccessible::Name), QStringLiteral("Hrací plocha"));
        // Said each time the picture gets the focus back: one short sentence, the rules left to the Description.
        const QString description = canvas->text(QAccessible::Description);
        for (const char* told : {"kole", "silnici", "šipkami vlevo a vpravo", "H a L"})
            QVERIFY2(description.contains(QString::fromUtf8(told)), told);
        QVERIFY2(!description.contains(QStringLiteral(". ")) && description.size() < 100, qPrintable(description));
        QVERIFY2(!description.contains(QStringLiteral("bod")), qPrintable(description));

        QAccessibleInterface* status = FindUnder(canvas, QAccessible::StatusBar);
        QVERIFY(status != nullptr);
        QCOMPARE(status->parent()->object(), main_->DXDraw);
        QAccessibleInterface* score = FindUnder(status, QAccessible::StaticText);
        QVERIFY(score != nullptr);
        QCOMPARE(score->text(QAccessible::Name), QStringLiteral("Body: 0"));
        QCOMPARE(score->parent()->object(), status->object());
        QCOMPARE(status->child(status->indexOfChild(score)), score);
        QCOMPARE(canvas->child(canvas->indexOfChild(status)), status);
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

    void thePointsAreToldAndSaidOncePerChangeAndNeverPerFrame_data()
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

    void thePointsAreToldAndSaidOncePerChangeAndNeverPerFrame()
    {
        QFETCH(bool, dog0);
        QFETCH(bool, dog1);
        QFETCH(bool, dropping);
        QFETCH(QString, text);
        RunOver(dog0, dog1, dropping);
        if (QTest::currentTestFailed())
            return;

        const bool changed = text != QStringLiteral("Body: 0");
        QAccessibleInterface* score = FindUnder(QAccessible::queryAccessibleInterface(main_->DXDraw), QAccessible::StaticText);
        QCOMPARE(score->text(QAccessible::Name), text);
        QCOMPARE(ScoreChanges(), changed ? 1 : 0);
        QCOMPARE(Said(), changed ? QStringList{text} : QStringList{});

        // A new game puts the points back to 0, and says so itself, not the points.
        OutwaitTheSpacing();
        main_->Novhra1Click();
        QCOMPARE(score->text(QAccessible::Name), QStringLiteral("Body: 0"));
        QCOMPARE(ScoreChanges(), changed ? 2 : 0);
        const QStringList said = changed ? QStringList{text, QStringLiteral("Nová hra")} : QStringList{QStringLiteral("Nová hra")};
        QCOMPARE(Said(), said);
    }

    void eachCommandIsAnsweredByOnePhrase()
    {
        main_->Pauza1Click();  // the game starts paused: this sets it going
        OutwaitTheSpacing();
        main_->Pauza1Click();
        OutwaitTheSpacing();
        main_->Zvuky1->trigger();
        OutwaitTheSpacing();
        main_->Zvuky1->trigger();
        OutwaitTheSpacing();
        main_->Novhra1->trigger();
        OutwaitTheSpacing();
        QCOMPARE(Said(), (QStringList{QStringLiteral("Hra pokračuje"), QStringLiteral("Pozastaveno"),
                                      QStringLiteral("Zvuky vypnuty"), QStringLiteral("Zvuky zapnuty"),
                                      QStringLiteral("Nová hra")}));
        // The pause shows nowhere in the menu.
        QCOMPARE(main_->Pauza1->text(), QStringLiteral("&Pozastavit"));
        QVERIFY(!main_->Pauza1->isCheckable());

        // Frames go on and the world moves: only a change of the points is told, and said
        // at most once, whatever the number of frames.
        told.clear();
        QVERIFY(WorldMoves(main_->State));
        RunFor(LookoutMs);
        QVERIFY(Said().size() <= ScoreChanges());
        for (const QString& said : Said())
            QVERIFY2(said.startsWith(QStringLiteral("Body: ")), qPrintable(said));
    }

    void phrasesFasterThanTheSpacingLeaveTheNewestOfEachTopic()
    {
        // Pause and resume and pause, and the sounds off and on, all at once: the first is
        // said at once, then the newest of each topic that waited, in the order they came.
        main_->Pauza1Click();
        main_->Pauza1Click();
        main_->Zvuky1->trigger();
        main_->Pauza1Click();
        main_->Zvuky1->trigger();
        QVERIFY(WaitUntil([] { return Said().size() >= 3; }));
        OutwaitTheSpacing();
        QCOMPARE(Said(), (QStringList{QStringLiteral("Hra pokračuje"), QStringLiteral("Hra pokračuje"),
                                      QStringLiteral("Zvuky zapnuty")}));
    }

    void theSteeringKeysOfThePictureGoPastTheScreenReader()
    {
        KeyHoldingBridge bridge;
        QVERIFY(main_->DXDraw->hasFocus());
        const KeyboardState& keyboard = main_->DXInput.Keyboard();
        for (const auto& [key, code] : {std::pair{Qt::Key_Right, VirtualKey::Right}, std::pair{Qt::Key_Left, VirtualKey::Left},
                                        std::pair{Qt::Key_H, VirtualKey::H}, std::pair{Qt::Key_L, VirtualKey::L}}) {
            QTest::keyPress(main_->DXDraw, key);
            QVERIFY2(keyboard.IsDown(code), qPrintable(QKeySequence(key).toString()));
            QTest::keyRelease(main_->DXDraw, key);
            QVERIFY(!keyboard.IsDown(code));
        }
        QCOMPARE(bridge.held, QList<int>{});
        // The keypad, with or without NumLock, and every other key are the screen reader's to hear first.
        QTest::keyPress(main_->DXDraw, Qt::Key_Left, Qt::KeypadModifier);
        QTest::keyPress(main_->DXDraw, Qt::Key_4, Qt::KeypadModifier);
        QTest::keyPress(main_->DXDraw, Qt::Key_Up);
        QTest::keyPress(main_->DXDraw, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(bridge.held, (QList<int>{Qt::Key_Left, Qt::Key_4, Qt::Key_Up, Qt::Key_Control, Qt::Key_L}));
    }

    void nothingIsSaidUnderADialog()
    {
        OnNextModal([](QWidget* dialog) {
            // The Description does not hold the world: the points may change under it.
            if (auto* main = qobject_cast<TMain*>(dialog->parentWidget()))
                main->Pauza1Click();
            dialog->close();
        });
        main_->Popis1Click();
        OutwaitTheSpacing();
        QCOMPARE(Said(), QStringList{});
    }
};

CYKLOBUCH_WIDGET_TEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
