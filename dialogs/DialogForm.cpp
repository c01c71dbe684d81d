/*
 * Routes a key that reaches the dialog: Esc goes to the cancel button, a plain letter or digit to
 * the first visible, enabled button that claims it, and the rest to QDialog. Showing the form from
 * the program also centres it.
 */
#include "dialogs/DialogForm.h"

#include <QKeyEvent>

namespace {

constexpr Qt::WindowFlags DialogFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

constexpr Qt::KeyboardModifiers CommandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The letter after the single '&' of a caption, in upper case; none for "&&".
QChar AccessLetter(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return caption[i + 1].toUpper();
        // Steps over the second '&' of a pair, so "A&&B" has no letter while "&&&Go" gives G.
        ++i;
    }
    return {};
}

}  // namespace

TDialogForm::TDialogForm(QWidget* owner, TPosition position) : QDialog(owner, DialogFrame), position_(position)
{
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

void TDialogForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored; the
    // form then keeps its place.
    if (!event->spontaneous())
        CentreOnScreen(*this, position_);
}

void TDialogForm::keyPressEvent(QKeyEvent* event)
{
    // Unlike Qt's dialogs, a form without a cancel button does nothing on Esc.
    if (event->matches(QKeySequence::Cancel)) {
        if (cancelButton_)
            cancelButton_->click();
        else
            event->ignore();
        return;
    }
    if (ClickButtonWithAccessLetter(*event))
        return;
    QDialog::keyPressEvent(event);
}

bool TDialogForm::ClickButtonWithAccessLetter(const QKeyEvent& event)
{
    const QString typed = event.text();
    if ((event.modifiers() & CommandModifiers) || typed.size() != 1 || !typed[0].isLetterOrNumber())
        return false;
    const QChar letter = typed[0].toUpper();
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        // A caption without an access letter yields a null QChar, which no typed letter or digit
        // equals.
        if (button->isVisible() && button->isEnabled() && AccessLetter(button->text()) == letter) {
            button->click();
            return true;
        }
    }
    return false;
}
