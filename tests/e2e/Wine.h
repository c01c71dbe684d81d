#pragma once

#include "ChildProcess.h"
#include "Game.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Whether the prefix's Windows goes on running after the object: its server and its services
// take a while to start on a busy machine, so scenarios that share a prefix leave them running,
// and a test of CTest's ends them after the last one.
enum class WineServer { EndsWithThePrefix, KeptRunning };

// A Wine prefix: the Windows that the Windows build of the game runs on here, its drive C: a
// folder of ours. The game finds no sound device in it, as on a Windows machine with none:
// Wine's audio drivers are left out.
class WinePrefix {
public:
    // Makes the prefix if the folder holds none yet (Wine takes a while over a new one).
    explicit WinePrefix(std::filesystem::path folder, WineServer server = WineServer::EndsWithThePrefix);
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // What a Windows program of this prefix is started with, as NAME=value.
    std::vector<std::string> Environment() const;
    // A Windows program run to its end on that display (for one with windows), or nothing if it
    // is still running at the deadline. Its output goes to `log`.
    std::optional<ExitStatus> Run(const std::vector<std::string>& windowsCommand, const std::string& display,
                                  const std::filesystem::path& log, std::chrono::milliseconds timeout) const;
    // The folder a Windows path of the prefix's C: drive is.
    std::filesystem::path OnDriveC(const std::string& windowsPath) const;
    // Ends every Windows process of the prefix and waits until they are gone.
    void EndAll() const;

private:
    std::filesystem::path folder_;
    WineServer server_;
};

// The Windows game from its folder, started through Wine on the scenario's X server.
GameEnvironment WindowsGame(const WinePrefix& prefix, const std::filesystem::path& program);
