/*
 * Runs a speech server and then a screen reader as child processes in an environment made for one
 * scenario, and reads back from the reader's log what was spoken. The constructor works in a fixed
 * order: it checks the installed programs, builds the locale, assembles environment_, writes the
 * settings files, starts the server, waits for its socket, and only then starts Orca. Both
 * children get the same environment_, and their files and logs live under workDir_. Afterwards
 * Spoken parses the log anew at each call, and Now gives the time on the same scale for
 * comparison.
 */
#include "harness/Orca.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

constexpr auto LocaleTimeout = std::chrono::seconds(30);
constexpr auto StartTimeout = std::chrono::seconds(20);
constexpr const char* OrcaProgram = "/usr/bin/orca";
constexpr const char* SpeechDispatcher = "/usr/bin/speech-dispatcher";
constexpr const char* EspeakModule = "/usr/lib/speech-dispatcher-modules/sd_espeak-ng";
constexpr const char* LocaleDefiner = "/usr/bin/localedef";
constexpr const char* CzechSources = "/usr/share/i18n/locales/cs_CZ";
constexpr const char* Locale = "cs_CZ.UTF-8";
constexpr const char* SpokenMark = " - SPEECH OUTPUT: '";
constexpr std::chrono::milliseconds Day = std::chrono::hours(24);

// A file that does not exist yet reads as an empty string, which lets Spoken be polled before Orca
// has created its log.
std::string FileText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// "18:25:36.845505" as a time of day.
std::optional<std::chrono::milliseconds> TimeOfDay(const std::string& stamp)
{
    int hours = 0;
    int minutes = 0;
    double seconds = 0;
    // sscanf ignores whatever follows the third number, and a prefix with fewer than three is no
    // time. "18:25:36.845505" gives 66336845 ms: the fraction below a millisecond is cut off, not
    // rounded.
    if (std::sscanf(stamp.c_str(), "%d:%d:%lf", &hours, &minutes, &seconds) != 3)
        return std::nullopt;
    return std::chrono::hours(hours) + std::chrono::minutes(minutes)
           + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

}  // namespace

Orca::Orca(const AccessibilityBus& bus, const std::string& display, const std::filesystem::path& workDir)
    : workDir_(workDir / "orca")
{
    // Checked before anything is written or started. Unavailable derives from std::runtime_error,
    // which the later failures throw, so a caller that tells them apart must catch Unavailable
    // first.
    for (const auto& [program, package] :
         {std::pair{OrcaProgram, "orca"}, std::pair{SpeechDispatcher, "speech-dispatcher"},
          std::pair{EspeakModule, "speech-dispatcher-espeak-ng"}, std::pair{LocaleDefiner, "libc-bin"},
          std::pair{CzechSources, "locales"}}) {
        if (!std::filesystem::exists(program))
            throw Unavailable(std::string(program) + " is missing (Debian: " + package + ")");
    }
    std::filesystem::create_directories(workDir_);
    BuildLocale();
    environment_ = bus.SessionEnvironment();
    for (std::string& entry : environment_) {
        // rfind from position 0 can match only at the start, so this is a prefix test. The entry
        // is changed in place so that the list does not carry two values for LANG.
        if (entry.rfind("LANG=", 0) == 0)
            entry = std::string("LANG=") + Locale;
    }
    // With TZ=UTC the times in Orca's log are on the scale Now uses; in a local zone the two would
    // differ by the zone's offset.
    environment_.insert(environment_.end(), {"DISPLAY=" + display, "TZ=UTC"});
    const auto locale = LocaleEnvironment();
    environment_.insert(environment_.end(), locale.begin(), locale.end());
    // Needs HOME from the finished environment_, and must come before either child starts, since
    // they read these files as they start.
    WriteSettings();

    // Its own configuration, so that it plays through ALSA, whose default is the null device.
    const auto config = workDir_ / "speech-dispatcher";
    // Without an overwrite option the copy throws if a file is already there, so each scenario
    // needs a fresh work folder. Appending below keeps the copied settings and adds to them.
    std::filesystem::copy("/etc/speech-dispatcher", config, std::filesystem::copy_options::recursive);
    std::ofstream(config / "speechd.conf", std::ios::app)
        << "\nAudioOutputMethod \"alsa\"\nAddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
           "DefaultModule espeak-ng\n";
    ChildOptions speech;
    speech.environment = environment_;
    speech.stderrFile = workDir_ / "speech-dispatcher.log";
    speech.wholeGroup = true;  // with its speech modules
    // Run as a single process and not as a daemon, so that speech_ holds the server itself and
    // Running tells when it has died.
    speech_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{SpeechDispatcher, "--run-single", "--timeout", "0", "--config-dir", config.string()},
        speech);
    std::string runtime;
    for (const std::string& entry : environment_) {
        if (entry.rfind("XDG_RUNTIME_DIR=", 0) == 0)
            runtime = entry.substr(entry.find('=') + 1);
    }
    const auto socket = std::filesystem::path(runtime) / "speech-dispatcher" / "speechd.sock";
    // The poll also ends when the process dies, so a failed start does not cost the full 20
    // seconds. The second Running check then tells that end from a socket that appeared.
    if (!PollUntil([&] { return std::filesystem::exists(socket) || !speech_->Running(); }, StartTimeout)
        || !speech_->Running())
        throw std::runtime_error("speech-dispatcher did not start: " + FileText(speech.stderrFile));

    ChildOptions orca;
    orca.environment = environment_;
    orca.stdoutFile = workDir_ / "orca.out";
    orca.stderrFile = workDir_ / "orca.err";
    orca.wholeGroup = true;
    // The preferences folder is the one WriteSettings filled, and debug.log is the file Spoken
    // reads; the paths must stay the same in all three places.
    orca_ = std::make_unique<ChildProcess>(std::vector<std::string>{OrcaProgram, "-u", (workDir_ / "preferences").string(),
                                                                    "--debug-file", (workDir_ / "debug.log").string()},
                                           orca);
    // Its first words say that it runs: by then it listens to every application.
    if (!PollUntil([&] { return !Spoken().empty() || !orca_->Running(); }, StartTimeout) || !orca_->Running())
        throw std::runtime_error("Orca did not start: " + FileText(orca.stdoutFile) + FileText(orca.stderrFile));
}

// Orca goes first, while the server it speaks through is still there. If the constructor throws,
// this does not run, but the unique_ptr members already set still release their processes, in the
// same order.
Orca::~Orca()
{
    orca_.reset();
    speech_.reset();
}

void Orca::BuildLocale()
{
    // Built from the locale sources for this scenario alone, whatever locales the machine has.
    ChildOptions options;
    options.environment = {"PATH=/usr/bin:/bin"};
    options.stderrFile = workDir_ / "localedef.log";
    std::filesystem::create_directories(workDir_ / "locale");
    // An output path with a slash makes localedef write a folder there instead of adding to the
    // system's locale archive. LOCPATH later names the parent folder, in which glibc looks up the
    // locale by its name.
    ChildProcess localedef({LocaleDefiner, "--inputfile=cs_CZ", "--charmap=UTF-8", (workDir_ / "locale" / Locale).string()},
                           options);
    // It may warn of the sources and still have built the locale.
    if (!localedef.WaitForExit(LocaleTimeout) || !std::filesystem::exists(workDir_ / "locale" / Locale / "LC_CTYPE"))
        throw std::runtime_error("the Czech locale could not be built: " + FileText(options.stderrFile));
}

std::vector<std::string> Orca::LocaleEnvironment() const
{
    // LC_ALL overrides LANG and the other LC_ variables, so nothing inherited can change the
    // language.
    return {"LOCPATH=" + (workDir_ / "locale").string(), std::string("LC_ALL=") + Locale};
}

void Orca::WriteSettings()
{
    std::string home;
    for (const std::string& entry : environment_) {
        if (entry.rfind("HOME=", 0) == 0)
            home = entry.substr(entry.find('=') + 1);
    }
    WriteFile(std::filesystem::path(home) / ".asoundrc", "pcm.!default { type null }\nctl.!default { type hw card 0 }\n");
    WriteFile(std::filesystem::path(home) / ".config" / "pulse" / "client.conf", "autospawn = no\n");
    // Read by Orca from its preferences: each line of its log is written out as it comes,
    // so that the scenario reads what was spoken when it was spoken.
    WriteFile(workDir_ / "preferences" / "orca-customizations.py",
              "import orca.debug\norca.debug.debugFile.reconfigure(line_buffering=True)\n");
}

std::vector<Orca::Utterance> Orca::Spoken() const
{
    std::vector<Utterance> spoken;
    std::istringstream lines(FileText(workDir_ / "debug.log"));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t mark = line.find(SpokenMark);
        if (mark == std::string::npos)
            continue;
        // The whole text before the mark is parsed as the time, so a line counts only if it begins
        // with its stamp.
        const std::optional<std::chrono::milliseconds> at = TimeOfDay(line.substr(0, mark));
        // The voice follows the text: "'Body: 10.'{...}", or "'enter ' {...}" for a key.
        const std::size_t start = mark + std::string(SpokenMark).size();
        // Takes the last quote before the voice's brace, so apostrophes within the text survive.
        // On a line with no quote after the mark's own, end is start - 1 and the line is skipped.
        const std::size_t end = line.rfind('\'', line.find('{', start));
        if (!at || end == std::string::npos || end < start)
            continue;
        std::string text = line.substr(start, end - start);
        // Strips a whole run of trailing stops and spaces: "Body: 10." becomes "Body: 10", and
        // "Wait..." becomes "Wait".
        while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
            text.pop_back();
        spoken.push_back({*at, text});
    }
    return spoken;
}

std::chrono::milliseconds Orca::Now()
{
    // The system clock's epoch is a midnight in UTC, so the remainder by a day is the time since
    // midnight. It starts again from 0 there, so times compare only within one UTC day.
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    return sinceEpoch % Day;
}

std::string Orca::Listed(const std::vector<Utterance>& spoken)
{
    std::string list;
    for (const Utterance& utterance : spoken)
        list += "  " + std::to_string(utterance.at.count()) + " ms: '" + utterance.text + "'\n";
    return list.empty() ? "  (nothing)\n" : list;
}
