/*
 * Overrules the base class afterwards, so a key ignored by read-only text goes no further.
 */
#include "dialogs/Memo.h"

#include <QKeyEvent>

void TMemo::keyPressEvent(QKeyEvent* event)
{
    QPlainTextEdit::keyPressEvent(event);
    if (isReadOnly())
        event->accept();
}
