#include "sound/AlsaMessages.h"

// Where SDL reaches no ALSA there is nothing to silence.
void SilenceAlsaMessages() {}
