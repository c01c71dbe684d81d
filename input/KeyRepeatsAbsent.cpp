// Built where the toolkit shows no X11 windows: the repeats go to the toolkit as they come.
#include "input/KeyRepeats.h"

class KeyRepeats::Dropper {};

KeyRepeats::KeyRepeats(QWidget& picture) : picture_(picture) {}

KeyRepeats::~KeyRepeats() = default;

bool KeyRepeats::eventFilter(QObject* /*watched*/, QEvent* /*event*/)
{
    return false;
}
