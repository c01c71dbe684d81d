#pragma once

#include "harness/AccessibilityBus.h"
#include "harness/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Orca, the screen reader, as Debian ships it, speaking Czech for one scenario: on the
// scenario's accessibility bus and X display, with preferences of its own, speech
// through speech-dispatcher and espeak-ng into no sound card (ALSA's null device,
// PulseAudio never started), and a debug log, whose lines say what it spoke. The Czech
// locale is built for it in the scenario's folder. Orca refuses to start while another
// Orca of the same user runs, so scenarios with it run one at a time.
class Orca {
public:
    // Where Orca cannot start, with the reason.
    class Unavailable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // What Orca handed to speech, and when, as its log tells it.
    struct Utterance {
        std::chrono::milliseconds at;  // time of day, UTC
        std::string text;              // as spoken, without the full stop Orca adds
    };

    Orca(const AccessibilityBus& bus, const std::string& display, const std::filesystem::path& workDir);
    ~Orca();
    Orca(const Orca&) = delete;
    Orca& operator=(const Orca&) = delete;

    pid_t Pid() const { return orca_->Pid(); }
    // For a program's environment: the locale Orca speaks in.
    std::vector<std::string> LocaleEnvironment() const;
    // Everything spoken so far, in order.
    std::vector<Utterance> Spoken() const;
    // The time of day now, UTC, as Orca's log counts it.
    static std::chrono::milliseconds Now();
    // What was spoken, one line each with its time, for a failure's message.
    static std::string Listed(const std::vector<Utterance>& spoken);

private:
    void BuildLocale();
    void WriteSettings();

    std::filesystem::path workDir_;
    std::vector<std::string> environment_;
    std::unique_ptr<ChildProcess> speech_;
    std::unique_ptr<ChildProcess> orca_;
};
