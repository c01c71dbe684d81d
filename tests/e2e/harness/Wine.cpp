#include "harness/Wine.h"

#include "harness/ProcessFigures.h"

#include <stdexcept>

namespace {

constexpr const char* Wine = "/usr/lib/wine/wine64";
constexpr const char* WineServerProgram = "/usr/lib/wine/wineserver64";
constexpr auto NewPrefixTimeout = std::chrono::minutes(3);
constexpr auto EndTimeout = std::chrono::seconds(30);

}  // namespace

WinePrefix::WinePrefix(std::filesystem::path folder, std::string display)
    : folder_(std::move(folder)), display_(std::move(display))
{
    std::filesystem::create_directories(folder_);
    EndAll();
    // The server goes into the background and stays until it is told to end, so that the
    // programs run one after another share it.
    ChildOptions options;
    options.environment = {"WINEPREFIX=" + folder_.string()};
    ChildProcess({WineServerProgram, "-p"}, options).WaitForExit(EndTimeout);
    if (std::filesystem::exists(folder_ / "system.reg"))
        return;
    const auto made = Run({"wineboot", "--init"}, folder_.parent_path() / "wineboot.log", NewPrefixTimeout);
    if (!made || !made->exited || made->code != 0)
        throw std::runtime_error("Wine could not make its prefix in " + folder_.string() + "; see "
                                 + (folder_.parent_path() / "wineboot.log").string());
}

WinePrefix::~WinePrefix()
{
    EndAll();
}

std::vector<std::string> WinePrefix::Environment() const
{
    return {"WINEPREFIX=" + folder_.string(), "WINEDEBUG=-all",
            // No .NET and no browser engine, which Wine would offer to download, and no audio
            // driver, so that no sound device is there, as on a Windows machine without one. No
            // debugger either: one of Wine's own services now and then crashes as a session starts
            // on two busy cores, and Wine's debugger, attaching to it, held the session up for
            // minutes; without it the service ends, and the session goes on without it.
            "WINEDLLOVERRIDES=mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv,winedbg.exe=d"};
}

std::optional<ExitStatus> WinePrefix::Run(const std::vector<std::string>& windowsCommand,
                                          const std::filesystem::path& log, std::chrono::milliseconds timeout) const
{
    ChildOptions options;
    options.environment = Environment();
    options.environment.push_back("HOME=" + folder_.parent_path().string());
    options.environment.push_back("PATH=/usr/bin:/bin");
    options.environment.push_back("DISPLAY=" + display_);
    options.stdoutFile = log;
    options.stderrFile = log;
    std::vector<std::string> argv{Wine};
    argv.insert(argv.end(), windowsCommand.begin(), windowsCommand.end());
    ChildProcess program(argv, options);
    return program.WaitForExit(timeout);
}

std::filesystem::path WinePrefix::OnDriveC(const std::string& windowsPath) const
{
    std::string path = windowsPath;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return folder_ / "drive_c" / path;
}

void WinePrefix::EndAll() const
{
    ChildOptions options;
    options.environment = {"WINEPREFIX=" + folder_.string()};
    ChildProcess kill({WineServerProgram, "-k"}, options);
    kill.WaitForExit(EndTimeout);
    // -w waits until the prefix's server, and with it every process of the prefix, is gone.
    ChildProcess wait({WineServerProgram, "-w"}, options);
    wait.WaitForExit(EndTimeout);
}

std::map<pid_t, std::string> WinePrefix::Processes() const
{
    // Wine hands the variable on to every process it starts for the prefix, its server's too.
    return ProcessesStartedWith("WINEPREFIX", folder_.string());
}

GameEnvironment WindowsGame(const WinePrefix& prefix, const std::filesystem::path& program)
{
    GameEnvironment environment;
    environment.program = Wine;
    environment.arguments = {program.string()};
    // Unset, SDL looks for Windows' own sound devices, and finds none in the prefix.
    environment.audioDriver = "";
    environment.more = prefix.Environment();
    // Wine starts the prefix's desktop and services first, which two busy cores hold back.
    environment.windowTimeout = std::chrono::seconds(120);
    return environment;
}
