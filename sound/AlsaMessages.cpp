#include "sound/AlsaMessages.h"

#include <alsa/asoundlib.h>

namespace {

void IgnoreAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                       const char* /*fmt*/, ...)
{
}

}  // namespace

void SilenceAlsaMessages()
{
    // SDL opens the same shared library, so the handler holds for the device it opens too.
    snd_lib_error_set_handler(IgnoreAlsaMessage);
}
