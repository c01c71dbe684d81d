#pragma once

#include "harness/ChildProcess.h"
#include "harness/Game.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A Wine prefix: the Windows that the Windows build of the game runs on here, its drive C: a
// folder of ours, started on one X display. The game finds no sound device in it, as on a Windows
// machine with none: Wine's audio drivers are left out.
//
// Wine's desktop and services outlive the programs that started them for a while, and a program
// started meanwhile joins them, on their display. So the object first ends whatever an earlier
// one left running in the folder, and makes the prefix (if the folder holds none yet) on its own
// display: else a game could open its window on an X server that is gone, or on none.
class WinePrefix {
public:
    WinePrefix(std::filesystem::path folder, std::string display);
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // What a Windows program of this prefix is started with, as NAME=value.
    std::vector<std::string> Environment() const;
    // A Windows program run to its end, or nothing if it is still running at the deadline. Its
    // output goes to `log`.
    std::optional<ExitStatus> Run(const std::vector<std::string>& windowsCommand, const std::filesystem::path& log,
                                  std::chrono::milliseconds timeout) const;
    // The folder a Windows path of the prefix's C: drive is.
    std::filesystem::path OnDriveC(const std::string& windowsPath) const;
    // Ends every Windows process of the prefix and waits until they are gone.
    void EndAll() const;
    // Its processes now, by pid, with their names: its server (wineserver64), Windows' own
    // services (explorer.exe, services.exe, winedevice.exe...) and the programs started in it.
    std::map<pid_t, std::string> Processes() const;

private:
    std::filesystem::path folder_;
    std::string display_;
};

// The Windows game from its folder, started through Wine on the scenario's X server.
GameEnvironment WindowsGame(const WinePrefix& prefix, const std::filesystem::path& program);
