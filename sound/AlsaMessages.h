#pragma once

// ALSA writes its own complaints to stderr, eight lines of them at start-up on a machine
// without a sound card. The game stays silent there without a word, so they go unprinted.
// Does nothing where SDL reaches no ALSA (AlsaMessagesAbsent.cpp).
void SilenceAlsaMessages();
