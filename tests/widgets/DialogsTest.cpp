/*
 * Checks two modal dialogs, TPopis and TOProgramu, by their texts, fonts, geometry, window flags,
 * painted colours, focus order and ways of closing. Tests that need no modal loop build a dialog
 * and inspect it directly. Those about keys, focus and closing go through ExecWhile, which runs a
 * callback inside exec() and returns a ModalRun to compare once the dialog has gone. Parts are
 * looked up by object name, so renaming one in a dialog breaks the tests here. The dialogs share
 * one owner window, owner_, which initTestCase places in the screen's corner and shows before the
 * other tests run.
 */
#include "assets/Fonts.h"
#include "dialogs/OProgramuUnit.h"
#include "dialogs/Panel.h"
#include "dialogs/PopisUnit.h"
#include "WidgetHelpers.h"
#include "WidgetTestMain.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTextBlock>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The Description text, line by line; the spaces at either end belong to the lines.
const QStringList DescriptionLines = {
    QStringLiteral("   Tento produkt je vyvinut jako tréninkový pomocník cyklistické veřejnosti. Je prokázáno, že "
                   "pravidelné "),
    QStringLiteral("cvičení zkracuje reakční dobu a podílí se tak na lepších sportovních výsledcích."),
    QString(),
    QStringLiteral("   Za přejetého psa získáte 10 bodů. Za přejetí výkalu se vám 100 bodů odečte."),
    QString(),
    QString(),
    QStringLiteral("pozn.: Hra není návyková, nebyly zaznamenány žádné případy gamblerství."),
    QString(),
    QString(),
    QStringLiteral("Příjemnou zábavu přeje"),
    QString(43, u' ') + QStringLiteral("vývojový tým"),
};


// Names a dialog class in the data rows; Create turns it into an object. It travels through
// QFETCH, which is why it is declared as a metatype further down.
enum class Which { Popis, OProgramu };

// A palette in which every colour a dialog paints with is a different one.
QPalette DistinctColours()
{
    // Starting from the application's palette keeps usable values in the roles that are not
    // replaced here.
    QPalette palette = QApplication::palette();
    // Window has to differ from Button: colours() expects the form's background to be the Button
    // colour, and with equal values a form painted with Window would pass too.
    palette.setColor(QPalette::Window, QColor(200, 40, 40));
    palette.setColor(QPalette::Button, QColor(190, 190, 170));
    palette.setColor(QPalette::Light, QColor(255, 255, 250));
    palette.setColor(QPalette::Dark, QColor(110, 110, 100));
    palette.setColor(QPalette::Base, QColor(240, 250, 255));
    return palette;
}

// The caller owns the dialog through the pointer, although the dialog is also a Qt child of
// `owner`. Deleting it first is fine, since a QObject takes itself off its parent's list when
// destroyed; the owner must not go before the pointer does.
std::unique_ptr<TDialogForm> Create(Which which, QWidget* owner)
{
    if (which == Which::Popis)
        return std::make_unique<TPopis>(owner);
    return std::make_unique<TOProgramu>(owner);
}

// Searches the whole tree below the form, not just its direct children, and gives nullptr unless
// both the object name and the class match. A part that changes its class is therefore reported as
// missing.
template <typename Part>
Part* Find(const QWidget& form, const char* name)
{
    return form.findChild<Part*>(QString::fromLatin1(name));
}

// The dialog needs a native window for this, which it gets on being shown, so call it from within
// an ExecWhile callback. Where the key lands depends on the focus at that moment, so earlier Tab
// presses matter.
void PressKey(QDialog& dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Through the window, as the window system delivers keys: to whatever has the focus.
    QTest::keyClick(dialog.windowHandle(), key, modifiers);
}

// Looks at buttons at any depth below the dialog. ExecWhile polls it to learn when an animated
// click has run its course.
bool AButtonIsDown(const QDialog& dialog)
{
    const QList<QAbstractButton*> buttons = dialog.findChildren<QAbstractButton*>();
    return std::any_of(buttons.begin(), buttons.end(), [](const QAbstractButton* button) { return button->isDown(); });
}

// What became of a dialog shown with exec() while `act` ran inside its modal loop.
struct ModalRun {
    // True when the modal widget that came up was this very dialog and its window became active.
    // Without that, keys and focus checks would say nothing about the dialog.
    bool Active = false;
    // Tells a close caused by the callback from the one ExecWhile makes itself to end the loop.
    bool ClosedByAct = false;
    // QDialog's own results are 0 for Rejected and 1 for Accepted, so -1 cannot be mistaken for
    // either.
    int Result = -1;
    // Number of finished signals. Tests compare it with 1, so a dialog that ends twice is noticed
    // as well.
    int Finished = 0;
};

// Runs the dialog modally and calls `act` while it is open. Checks belong after this call: QVERIFY
// and QCOMPARE leave the function they stand in, so inside `act` a failure would end just the
// lambda. Callbacks therefore store what they see in locals of the test.
ModalRun ExecWhile(QDialog& dialog, const std::function<void(QDialog&)>& act)
{
    ModalRun run;
    QSignalSpy finished(&dialog, &QDialog::finished);
    // Has to be arranged before exec(), which blocks until the dialog closes. Capturing locals by
    // reference works because the callback runs inside that blocking call.
    OnNextModal([&](QWidget* modal) {
        // The wait for activation is skipped when some other modal widget came up, so Active is
        // then false at once.
        run.Active = modal == &dialog && QTest::qWaitForWindowActive(&dialog);
        act(dialog);
        // An Alt+letter click is animated: its button stays down until the click lands.
        static_cast<void>(WaitUntil([&] { return !dialog.isVisible() || !AButtonIsDown(dialog); }));
        // Read before the fallback below, or every run would look as if the callback had closed
        // the dialog.
        run.ClosedByAct = !dialog.isVisible();
        // Ends the loop for callbacks that leave the dialog open; exec() would otherwise not
        // return and the test would hang. A dialog already closed is left alone, so that Finished
        // counts what the callback did.
        if (!run.ClosedByAct)
            dialog.close();
        // A key QTest sends runs the event loop once more. On Windows that pass takes back the
        // wake-up of the dialog's loop, whose end was just asked for, and it would sleep on: a
        // queued call wakes it again.
        QMetaObject::invokeMethod(&dialog, [] {}, Qt::QueuedConnection);
    });
    // Blocks until the dialog is closed, by the callback or by the fallback above.
    run.Result = dialog.exec();
    // Counted after exec() has returned, so a signal sent while the loop was winding up is
    // included.
    run.Finished = static_cast<int>(finished.count());
    return run;
}

// Remembers whether the dialog was still open when an Esc arrived at the watched widget.
class EscWitness : public QObject {
public:
    // Keeps a reference, so the dialog must outlive the witness. Declaring the witness after the
    // dialog gives that order.
    explicit EscWitness(const QWidget& dialog) : dialog_(dialog) {}
    bool Seen = false;
    bool DialogOpenWhenSeen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter sees the event before the watched object handles it, so what is recorded is the
        // state on arrival.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Seen = true;
            // Overwritten at each Esc key press: with several of them, the last one counts.
            DialogOpenWhenSeen = dialog_.isVisible();
        }
        // The base class returns false, which lets the event go on to its target. Returning true
        // would swallow the key and change the behaviour being watched.
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget& dialog_;
};

}  // namespace

// Must stand at global scope, outside the unnamed namespace, because the macro specialises a Qt
// template. It also has to come before the first addColumn<Which> and QFETCH of a Which.
Q_DECLARE_METATYPE(Which)

class DialogsTest : public QObject {
    Q_OBJECT

    QWidget owner_;

private slots:
    // Runs once, ahead of the tests.
    void initTestCase()
    {
        // Set before any dialog exists, so that the dialogs take their fonts from it;
        // fontsComeFromTheApplication relies on this.
        QApplication::setFont(DialogFont());
        // Small and in the corner on purpose: a dialog centred over this window would be far from
        // the middle of the screen, and dialogFrame can tell the two apart.
        owner_.setGeometry(0, 0, 120, 90);
        owner_.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner_));
    }

    // Compares the lines one at a time first, so that a failure points at a single line, and then
    // the joined text.
    void descriptionText()
    {
        TPopis popis(&owner_);
        auto* memo = Find<QPlainTextEdit>(popis, "Memo");
        QVERIFY(memo);
        // Blocks are paragraphs: a long line that wraps in the memo still counts as one, so the
        // number does not depend on the font or the width.
        QCOMPARE(memo->blockCount(), DescriptionLines.size());
        for (int line = 0; line < DescriptionLines.size(); ++line)
            QCOMPARE(memo->document()->findBlockByNumber(line).text(), DescriptionLines[line]);
        QCOMPARE(memo->toPlainText(), DescriptionLines.join(u'\n'));
        QCOMPARE(popis.windowTitle(), QStringLiteral("Popis"));
        QCOMPARE(Find<QPushButton>(popis, "OKBtn")->text(), QStringLiteral("&OK"));
    }

    void aboutTexts()
    {
        TOProgramu about(&owner_);
        QCOMPARE(about.windowTitle(), QStringLiteral("O Programu"));
        QCOMPARE(Find<QPushButton>(about, "OKBtn")->text(), QStringLiteral("&OK"));
        // Listed from top to bottom as on the form, which puts Label4 last: geometry_data has it
        // at y 135, below Label7 at 105.
        const QList<std::pair<const char*, QString>> labels = {
            {"Label1", QStringLiteral("Cyklobuch")},
            {"Label2", QStringLiteral("verze 0.9")},
            {"Label3", QStringLiteral("Program: vývojový tým Cyklobuch")},
            {"Label5", QStringLiteral("Námět: původní hra Cyklobuch")},
            {"Label6", QStringLiteral("Zvuk výkalu: syntezátor make_sounds")},
            {"Label7", QStringLiteral("Zvuk psa: syntezátor make_sounds")},
            {"Label4", QStringLiteral("Praha, prosinec 2026")},
        };
        for (const auto& [name, text] : labels) {
            const auto* label = Find<QLabel>(about, name);
            QVERIFY2(label, name);
            QCOMPARE(label->text(), text);
            QCOMPARE(label->alignment(), Qt::AlignHCenter | Qt::AlignTop);
            // The labels do not wrap, so a text wider than its label would be cut off. The next
            // check measures it in the label's own font against the label's width, 196 pixels
            // according to geometry_data.
            QVERIFY2(!label->wordWrap(), name);
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(text) <= label->width(), name);
        }
    }

    // The title is sized in pixels and the other parts in points. QFont gives -1 for the unit that
    // was not used, so these checks settle the unit along with the size.
    void fontsComeFromTheApplication()
    {
        TOProgramu about(&owner_);
        TPopis popis(&owner_);
        const QFont dialogFont = DialogFont();
        const QFont title = Find<QLabel>(about, "Label1")->font();
        QCOMPARE(title.family(), dialogFont.family());
        QVERIFY(title.bold());
        QCOMPARE(title.pixelSize(), 19);
        // The casts give the braced list one element type; the three pointers differ in class and
        // the loop could not deduce it otherwise.
        for (const QWidget* part : {static_cast<QWidget*>(Find<QLabel>(about, "Label2")),
                                    static_cast<QWidget*>(Find<QPlainTextEdit>(popis, "Memo")),
                                    static_cast<QWidget*>(Find<QPushButton>(popis, "OKBtn"))}) {
            QCOMPARE(part->font().family(), dialogFont.family());
            QCOMPARE(part->font().pointSize(), 8);
            QVERIFY(!part->font().bold());
        }
    }

    // Each rect is relative to the parent named beside it, and `form` stands for the dialog
    // itself. The memo at (5, 5) in a panel at (5, 5) thus begins at (10, 10) in the dialog. Its
    // width of 536 leaves 5 pixels on either side of the panel's 546.
    void geometry_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("rect");
        const QString form;
        QTest::newRow("Popis.Panel") << Which::Popis << "Panel" << form << QRect(5, 5, 546, 266);
        QTest::newRow("Popis.Memo") << Which::Popis << "Memo" << "Panel" << QRect(5, 5, 536, 256);
        QTest::newRow("Popis.OKBtn") << Which::Popis << "OKBtn" << form << QRect(241, 280, 75, 25);
        QTest::newRow("OProgramu.Panel1") << Which::OProgramu << "Panel1" << form << QRect(5, 5, 206, 156);
        QTest::newRow("OProgramu.Label1") << Which::OProgramu << "Label1" << "Panel1" << QRect(5, 5, 196, 21);
        QTest::newRow("OProgramu.Label2") << Which::OProgramu << "Label2" << "Panel1" << QRect(5, 30, 196, 16);
        QTest::newRow("OProgramu.Label3") << Which::OProgramu << "Label3" << "Panel1" << QRect(5, 60, 196, 16);
        QTest::newRow("OProgramu.Label5") << Which::OProgramu << "Label5" << "Panel1" << QRect(5, 75, 196, 16);
        QTest::newRow("OProgramu.Label6") << Which::OProgramu << "Label6" << "Panel1" << QRect(5, 90, 196, 16);
        QTest::newRow("OProgramu.Label7") << Which::OProgramu << "Label7" << "Panel1" << QRect(5, 105, 196, 16);
        QTest::newRow("OProgramu.Label4") << Which::OProgramu << "Label4" << "Panel1" << QRect(5, 135, 196, 16);
        QTest::newRow("OProgramu.OKBtn") << Which::OProgramu << "OKBtn" << form << QRect(72, 170, 75, 25);
    }

    void geometry()
    {
        QFETCH(Which, which);
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, rect);
        const auto dialog = Create(which, &owner_);
        dialog->show();
        // Measured after the window is exposed, so changes made on showing are included.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const auto* part = dialog->findChild<QWidget*>(name);
        QVERIFY(part);
        QCOMPARE(part->geometry(), rect);
        // The parent is checked too because geometry() is relative to it: the same numbers under
        // another parent would be another place in the dialog.
        const QWidget* expectedParent = parent.isEmpty() ? dialog.get() : dialog->findChild<QWidget*>(parent);
        QCOMPARE(part->parentWidget(), expectedParent);
    }

    // `wholeDesktop` picks the area the dialog is centred in: the virtual desktop spanning the
    // screens, or just the dialog's own screen. With a single screen the two coincide, so the
    // difference shows on a desktop with several.
    void dialogFrame_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<bool>("wholeDesktop");
        QTest::newRow("Popis") << Which::Popis << QSize(557, 311) << false;
        QTest::newRow("OProgramu") << Which::OProgramu << QSize(218, 200) << true;
    }

    void dialogFrame()
    {
        QFETCH(Which, which);
        QFETCH(QSize, client);
        QFETCH(bool, wholeDesktop);
        const auto dialog = Create(which, &owner_);
        QCOMPARE(dialog->parentWidget(), &owner_);
        // Constructing a dialog must not show it; that is left to show() or exec().
        QVERIFY(dialog->isHidden());

        const Qt::WindowFlags flags = dialog->windowFlags();
        // windowType() masks out the hints, leaving the bare type to compare. The hints are
        // separate bits and are tested one by one below.
        QCOMPARE(dialog->windowType(), Qt::Dialog);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
        QVERIFY(!dialog->isSizeGripEnabled());

        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Equal minimum, maximum and actual sizes together mean that the user cannot resize the
        // window.
        QCOMPARE(dialog->size(), client);
        QCOMPARE(dialog->minimumSize(), client);
        QCOMPARE(dialog->maximumSize(), client);

        // Centred on the screen, not over the owner in its corner.
        const QRect area = wholeDesktop ? dialog->screen()->availableVirtualGeometry() : dialog->screen()->availableGeometry();
        // Taken from the frame, title bar included, and not from the client area.
        const QPoint centre = dialog->frameGeometry().center();
        // One pixel of tolerance, since both halving the free space and QRect::center() round to
        // whole pixels.
        QVERIFY2(qAbs(centre.x() - area.center().x()) <= 1 && qAbs(centre.y() - area.center().y()) <= 1,
                 qPrintable(QStringLiteral("centre %1,%2").arg(centre.x()).arg(centre.y())));
    }

    // Moved before its first paint, as a player might drag it before the window manager has
    // framed it: the centring that waits for the frame must leave it there.
    void movedBeforeItIsFramedStaysWhereItWasPut()
    {
        const auto dialog = Create(Which::Popis, &owner_);
        dialog->show();
        // Near the corner of the screen, well away from where centring would put the dialog.
        const QPoint place = dialog->screen()->availableGeometry().topLeft() + QPoint(30, 20);
        dialog->move(place);
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Gives a late centring time to happen. Checked straight after exposure, the position
        // could still be right just because the move had not come yet.
        RunFor(LookoutMs);
        QCOMPARE(dialog->pos(), place);
    }

    // `outerRaised` describes the outer bevel, light at the top and left when raised; the inner
    // one is expected to be the opposite.
    void colours_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("outerRaised");
        QTest::newRow("Popis: outer lowered, inner raised") << Which::Popis << "Panel" << false;
        QTest::newRow("OProgramu: outer raised, inner lowered") << Which::OProgramu << "Panel1" << true;
    }

    // Renders the widgets with grab(), which needs no shown window, and compares single pixels.
    // The palette is set on the dialog before that and reaches the panel and the memo by
    // inheritance.
    void colours()
    {
        QFETCH(Which, which);
        QFETCH(QString, name);
        QFETCH(bool, outerRaised);
        const QPalette colours = DistinctColours();
        const auto dialog = Create(which, &owner_);
        dialog->setPalette(colours);
        const QRgb face = colours.color(QPalette::Button).rgb();
        const QRgb light = colours.color(QPalette::Light).rgb();
        const QRgb dark = colours.color(QPalette::Dark).rgb();
        // The panel begins at (5, 5), so (2, 2) is still the form's own background.
        QCOMPARE(dialog->grab().toImage().pixel(2, 2), face);

        auto* panel = dialog->findChild<TPanel*>(name);
        QVERIFY(panel);
        const QImage shot = panel->grab().toImage();
        const QRgb outerTopLeft = outerRaised ? light : dark;
        const QRgb outerBottomRight = outerRaised ? dark : light;
        // With the Popis panel of 546 by 266, `right` is 545 and `bottom` 265. The inner bevel
        // lies one pixel further in, at 1 on the near sides and at 544 and 264 on the far ones.
        const int right = shot.width() - 1;
        const int bottom = shot.height() - 1;
        const int middleX = shot.width() / 2;
        const int middleY = shot.height() / 2;
        // Outer bevel; its far corners belong to the bottom and right edges.
        QCOMPARE(shot.pixel(0, 0), outerTopLeft);
        QCOMPARE(shot.pixel(middleX, 0), outerTopLeft);
        QCOMPARE(shot.pixel(0, middleY), outerTopLeft);
        QCOMPARE(shot.pixel(right, 0), outerBottomRight);
        QCOMPARE(shot.pixel(0, bottom), outerBottomRight);
        QCOMPARE(shot.pixel(right, middleY), outerBottomRight);
        QCOMPARE(shot.pixel(middleX, bottom), outerBottomRight);
        // Inner bevel, the other way round, then the face.
        QCOMPARE(shot.pixel(1, 1), outerBottomRight);
        QCOMPARE(shot.pixel(middleX, 1), outerBottomRight);
        QCOMPARE(shot.pixel(right - 1, middleY), outerTopLeft);
        QCOMPARE(shot.pixel(middleX, bottom - 1), outerTopLeft);
        // The first pixel inside both bevels, so this also shows that each is one pixel wide. The
        // panel's children start at (5, 5) and do not cover it.
        QCOMPARE(shot.pixel(2, 2), face);

        // TOProgramu has no memo and skips this part.
        if (const auto* memo = dialog->findChild<QPlainTextEdit*>(QStringLiteral("Memo"))) {
            const QImage text = memo->viewport()->grab().toImage();
            // Sampled in the bottom right corner because the text begins at the top left; a pixel
            // of a letter would not have the Base colour.
            QCOMPARE(text.pixel(text.width() - 2, text.height() - 2), colours.color(QPalette::Base).rgb());
        }
    }

    void memoSettings()
    {
        TPopis popis(&owner_);
        const auto* memo = Find<QPlainTextEdit>(popis, "Memo");
        QVERIFY(memo->isReadOnly());
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo->frameShadow(), QFrame::Sunken);
        // A sunken shadow is drawn only if the frame has a shape, so the shadow alone would prove
        // little.
        QVERIFY(memo->frameShape() != QFrame::NoFrame);
        // Making the edit read-only leaves selection by mouse but not by keyboard, so this flag
        // has to be set separately. The tests that press Ctrl+End and Shift+End in the memo depend
        // on it.
        QVERIFY(memo->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        QVERIFY(memo->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    void focusAtOpeningAndTabOrder()
    {
        // Twice, the first time leaving the cursor at the end: each opening starts afresh.
        for (int opening = 0; opening < 2; ++opening) {
            TPopis popis(&owner_);
            auto* ok = Find<QPushButton>(popis, "OKBtn");
            auto* memo = Find<QPlainTextEdit>(popis, "Memo");
            QList<QWidget*> focus;
            int cursorAtOpening = -1;
            int firstVisibleLine = -1;
            const ModalRun run = ExecWhile(popis, [&](QDialog& dialog) {
                cursorAtOpening = memo->textCursor().position();
                // The line at the top left of the viewport; 0 means that the memo has not been
                // scrolled.
                firstVisibleLine = memo->cursorForPosition(QPoint(0, 0)).blockNumber();
                focus << QApplication::focusWidget();
                PressKey(dialog, Qt::Key_Tab);
                focus << QApplication::focusWidget();
                PressKey(dialog, Qt::Key_Tab);
                focus << QApplication::focusWidget();
                PressKey(dialog, Qt::Key_Backtab);
                focus << QApplication::focusWidget();
                // Moves the memo's cursor to the end, since the preceding Backtab put the focus
                // there. The next round would notice if that position were carried over.
                PressKey(dialog, Qt::Key_End, Qt::ControlModifier);
            });
            QVERIFY(run.Active);
            // Opens on OK, Tab goes to the memo, Tab leaves it for OK, Backtab returns. A memo
            // that took Tab as input would keep the focus. The extra parentheses stop the macro
            // from splitting the list at its commas.
            QCOMPARE(focus, (QList<QWidget*>{ok, memo, ok, memo}));
            QCOMPARE(cursorAtOpening, 0);
            QCOMPARE(firstVisibleLine, 0);
        }

        TOProgramu about(&owner_);
        auto* ok = Find<QPushButton>(about, "OKBtn");
        QCOMPARE(Find<TPanel>(about, "Panel1")->focusPolicy(), Qt::NoFocus);
        QList<QWidget*> focus;
        ExecWhile(about, [&](QDialog& dialog) {
            focus << QApplication::focusWidget();
            PressKey(dialog, Qt::Key_Tab);
            focus << QApplication::focusWidget();
            PressKey(dialog, Qt::Key_Backtab);
            focus << QApplication::focusWidget();
        });
        // OK is the one focus stop here, so Tab and Backtab both come back to it.
        QCOMPARE(focus, (QList<QWidget*>{ok, ok, ok}));
    }

    // With `inMemo` the focus is moved to the memo before the key is sent. `closes` says whether
    // that key by itself should close the dialog.
    void keys_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<bool>("inMemo");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("closes");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const Qt::KeyboardModifiers alt = Qt::AltModifier;
        const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;

        QTest::newRow("Popis, OK: Return") << Which::Popis << false << int(Qt::Key_Return) << none << true;
        // The keypad's Enter has its own key code and modifier in Qt, so handling Return alone
        // would not cover it.
        QTest::newRow("Popis, OK: keypad Enter") << Which::Popis << false << int(Qt::Key_Enter) << keypad << true;
        QTest::newRow("Popis, OK: Esc") << Which::Popis << false << int(Qt::Key_Escape) << none << true;
        QTest::newRow("Popis, OK: Space") << Which::Popis << false << int(Qt::Key_Space) << none << true;
        // The plain letter works as the shortcut while OK has the focus. In the memo the same key
        // leaves the dialog open and Alt is needed, as the rows below show.
        QTest::newRow("Popis, OK: o") << Which::Popis << false << int(Qt::Key_O) << none << true;
        QTest::newRow("Popis, OK: Shift+O") << Which::Popis << false << int(Qt::Key_O) << shift << true;
        QTest::newRow("Popis, OK: Alt+O") << Which::Popis << false << int(Qt::Key_O) << alt << true;
        QTest::newRow("Popis, OK: x") << Which::Popis << false << int(Qt::Key_X) << none << false;
        QTest::newRow("Popis, OK: F1") << Which::Popis << false << int(Qt::Key_F1) << none << false;
        // The same keys that close the dialog from OK must leave it open from the memo; of these
        // memo rows, Alt+O alone closes it.
        QTest::newRow("Popis, Memo: Return") << Which::Popis << true << int(Qt::Key_Return) << none << false;
        QTest::newRow("Popis, Memo: keypad Enter") << Which::Popis << true << int(Qt::Key_Enter) << keypad << false;
        QTest::newRow("Popis, Memo: Esc") << Which::Popis << true << int(Qt::Key_Escape) << none << false;
        QTest::newRow("Popis, Memo: Space") << Which::Popis << true << int(Qt::Key_Space) << none << false;
        QTest::newRow("Popis, Memo: o") << Which::Popis << true << int(Qt::Key_O) << none << false;
        QTest::newRow("Popis, Memo: Alt+O") << Which::Popis << true << int(Qt::Key_O) << alt << true;
        QTest::newRow("OProgramu: Return") << Which::OProgramu << false << int(Qt::Key_Return) << none << true;
        QTest::newRow("OProgramu: keypad Enter") << Which::OProgramu << false << int(Qt::Key_Enter) << keypad << true;
        QTest::newRow("OProgramu: Esc") << Which::OProgramu << false << int(Qt::Key_Escape) << none << true;
        QTest::newRow("OProgramu: Space") << Which::OProgramu << false << int(Qt::Key_Space) << none << true;
        QTest::newRow("OProgramu: o") << Which::OProgramu << false << int(Qt::Key_O) << none << true;
        QTest::newRow("OProgramu: Alt+O") << Which::OProgramu << false << int(Qt::Key_O) << alt << true;
        QTest::newRow("OProgramu: x") << Which::OProgramu << false << int(Qt::Key_X) << none << false;
        QTest::newRow("OProgramu: Tab") << Which::OProgramu << false << int(Qt::Key_Tab) << none << false;
    }

    void keys()
    {
        QFETCH(Which, which);
        QFETCH(bool, inMemo);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, closes);
        const auto dialog = Create(which, &owner_);
        QWidget* focusBeforeKey = nullptr;
        const ModalRun run = ExecWhile(*dialog, [&](QDialog& shown) {
            if (inMemo)
                PressKey(shown, Qt::Key_Tab);
            // Noted before the key is sent, as the key may close the dialog and take the focus
            // away.
            focusBeforeKey = QApplication::focusWidget();
            PressKey(shown, Qt::Key(key), modifiers);
        });
        QVERIFY(run.Active);
        QVERIFY(focusBeforeKey);
        QCOMPARE(focusBeforeKey->objectName(), inMemo ? QStringLiteral("Memo") : QStringLiteral("OKBtn"));
        QCOMPARE(run.ClosedByAct, closes);
        // Holds for the rows that stay open too, because ExecWhile then calls close(), which also
        // rejects. Pressing OK is expected to give Rejected and not Accepted.
        QCOMPARE(run.Result, int(QDialog::Rejected));
        QCOMPARE(run.Finished, 1);
    }

    void otherWaysToClose_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("how");
        // Two ways for two dialogs make four rows. The text is also what otherWaysToClose()
        // compares, so both places must spell it alike.
        for (const QString& how : {QStringLiteral("OK clicked"), QStringLiteral("close box")}) {
            QTest::addRow("Popis, %s", qPrintable(how)) << Which::Popis << how;
            QTest::addRow("OProgramu, %s", qPrintable(how)) << Which::OProgramu << how;
        }
    }

    void otherWaysToClose()
    {
        QFETCH(Which, which);
        QFETCH(QString, how);
        const auto dialog = Create(which, &owner_);
        const ModalRun run = ExecWhile(*dialog, [&](QDialog& shown) {
            if (how == QStringLiteral("OK clicked")) {
                // With no position given, QTest clicks in the middle of the button.
                QTest::mouseClick(shown.findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
            } else {
                // What the window system sends for the close box and for Alt+F4.
                QCloseEvent request;
                // Sent to the native window and not to the widget, so the request takes the whole
                // path from the window to the dialog. sendEvent returns after delivery, so an
                // event on the stack is enough.
                QCoreApplication::sendEvent(shown.windowHandle(), &request);
            }
        });
        QVERIFY(run.ClosedByAct);
        QCOMPARE(run.Result, int(QDialog::Rejected));
        QCOMPARE(run.Finished, 1);
    }

    void escClosesAboutThroughItsKeyHandler()
    {
        // OK ignores Esc and passes it on to the form; by then the key handler has closed the form.
        TOProgramu about(&owner_);
        // Declared after the form and so destroyed before it, which keeps the witness's reference
        // valid.
        EscWitness witness(about);
        // The filter sits on the form, not on OK, so it sees the Esc once OK has passed it up.
        about.installEventFilter(&witness);
        const ModalRun run = ExecWhile(about, [](QDialog& dialog) { PressKey(dialog, Qt::Key_Escape); });
        QVERIFY(run.ClosedByAct);
        QVERIFY(witness.Seen);
        // The order is the point: the form is hidden by the time the Esc reaches it, so its own
        // handling of Esc was not what closed it.
        QVERIFY(!witness.DialogOpenWhenSeen);
        // The Esc that arrives at the closed form must not finish it a second time.
        QCOMPARE(run.Finished, 1);
    }

    void aboutKeyHandlerActsOnEscOnly()
    {
        TOProgramu about(&owner_);
        bool openAfterOtherKeys = false;
        const ModalRun run = ExecWhile(about, [&](QDialog&) {
            // Calls the handler directly, without key events. An O does nothing here, although
            // keys() expects the o key to close the form, so that shortcut must work by another
            // route than this handler.
            for (const QChar key : QStringLiteral("xO\r 9"))
                about.FormKeyPress(key);
            openAfterOtherKeys = about.isVisible();
            // Character 27 is Esc.
            about.FormKeyPress(QChar(27));
        });
        QVERIFY(openAfterOtherKeys);
        QVERIFY(run.ClosedByAct);
        QCOMPARE(run.Result, int(QDialog::Rejected));
    }

    void escSentToTheAboutFormItselfCloses()
    {
        TOProgramu about(&owner_);
        // Goes to the form as a widget and not through the window, so OK does not get the key
        // first.
        const ModalRun run = ExecWhile(about, [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
        QVERIFY(run.ClosedByAct);
        QCOMPARE(run.Finished, 1);
    }

    void memoTextCannotBeChangedButCanBeSelected()
    {
        TPopis popis(&owner_);
        auto* memo = Find<QPlainTextEdit>(popis, "Memo");
        const QString text = memo->toPlainText();
        // Gives the Ctrl+V below something to paste; with an empty clipboard that step would prove
        // nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("vložený text"));
        QString selected;
        bool memoHadFocus = false;
        ExecWhile(popis, [&](QDialog& dialog) {
            PressKey(dialog, Qt::Key_Tab);
            memoHadFocus = QApplication::focusWidget() == memo;
            QTest::keyClicks(memo, "abc ");
            // A letter with a diacritic comes as text without a known key code, so it is sent in
            // that form.
            QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QStringLiteral("ř"), Qt::NoModifier);
            // Tab comes last in the list because it moves the focus from the memo to OK; the
            // Backtab after the loop brings it back for the keys that follow.
            for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab})
                PressKey(dialog, key);
            PressKey(dialog, Qt::Key_Backtab);
            PressKey(dialog, Qt::Key_V, Qt::ControlModifier);
            PressKey(dialog, Qt::Key_A, Qt::ControlModifier);
            PressKey(dialog, Qt::Key_X, Qt::ControlModifier);
            PressKey(dialog, Qt::Key_Delete);
            // Read after Ctrl+X and Delete, so it also shows that neither removed the selected
            // text.
            selected = memo->textCursor().selectedText();
            // Drops the selection made by Ctrl+A. Without this step the final hasSelection() could
            // pass on the old selection, not on the one Shift+End makes.
            PressKey(dialog, Qt::Key_Home, Qt::ControlModifier);
            PressKey(dialog, Qt::Key_End, Qt::ShiftModifier);
        });
        QVERIFY(memoHadFocus);
        QCOMPARE(memo->toPlainText(), text);
        // selectedText() separates paragraphs with U+2029 where toPlainText() has a newline. The
        // replacement is done on a copy, as it changes the string in place.
        QCOMPARE(selected, QString(text).replace(u'\n', QChar::ParagraphSeparator));
        QVERIFY(memo->textCursor().hasSelection());
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included after
// it, below.
CYKLOBUCH_WIDGET_TEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
