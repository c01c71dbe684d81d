#pragma once

#include <QPlainTextEdit>

// A text box that, while read-only, still keeps every key it is given, the way a
// memo of the classic toolkit does: Enter, Esc or a letter typed into it never
// reaches the dialog's buttons.
class TMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
