#pragma once

#include "dialogs/FormPosition.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

// What both dialogs share with a dialog form of the classic toolkit: a fixed frame
// with a title bar and only the close box, the button face as background, centring
// whenever it is shown, Esc clicking the cancel button (and nothing else) and an
// access letter working without Alt while the focus is on a control that takes no
// typing, such as a push button.
class TDialogForm : public QDialog {
    Q_OBJECT

public:
    TDialogForm(QWidget* owner, TPosition position);

protected:
    void SetCancelButton(QAbstractButton* button) { cancelButton_ = button; }

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool ClickButtonWithAccessLetter(const QKeyEvent& event);

    TPosition position_;
    QPointer<QAbstractButton> cancelButton_;
};
