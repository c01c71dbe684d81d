#include "sound/AlsaMessages.h"

#ifdef CYKLOBUCH_WITH_ALSA
#include <alsa/asoundlib.h>

namespace {

void IgnoreAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                       const char* /*fmt*/, ...)
{
}

}  // namespace
#endif

void SilenceAlsaMessages()
{
#ifdef CYKLOBUCH_WITH_ALSA
    // SDL opens the same shared library, so the handler holds for the device it opens too.
    snd_lib_error_set_handler(IgnoreAlsaMessage);
#endif
}
