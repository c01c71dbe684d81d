#pragma once

#include "harness/ChildProcess.h"
#include "harness/XTypes.h"

#include <QImage>
#include <QPoint>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// sway with its headless back end: an output of its own, not shown anywhere, read with grim,
// driven through a virtual keyboard (wtype) and a virtual pointer of ours. sway refuses to run as
// root, so under root it and every client of it run as the unprivileged user "nobody", with
// a private folder of their own. Everything it started ends with the object.
class Sway {
public:
    static constexpr int OutputWidth = 1280;
    static constexpr int OutputHeight = 1024;

    // Throws CompositorUnavailable where sway or its tools cannot run here.
    explicit Sway(const std::filesystem::path& workDir);
    ~Sway();
    Sway(const Sway&) = delete;
    Sway& operator=(const Sway&) = delete;

    // A client, started as the player sway runs as, in a session of sway's. `home` is made
    // a folder of the player's own under the private folder. It reaches sway, or with a
    // `display` another compositor that runs in the session (weston nested in sway).
    std::unique_ptr<ChildProcess> StartClient(const std::vector<std::string>& argv, ChildOptions options,
                                              const std::string& home, const std::string& display = {}) const;
    // A folder of the player's own under the private folder, made if need be.
    std::filesystem::path PlayersFolder(const std::string& name) const;
    // Where the session's sockets are, sway's and those of compositors nested in it.
    const std::filesystem::path& SocketFolder() const { return runtime_; }
    pid_t Pid() const { return process_->Pid(); }
    // One of sway's commands, as swaymsg sends it; false if sway did not carry it out.
    bool Command(const std::string& command) const;
    QImage Screen() const;
    // Presses the modifiers, then the key, then lets them all go; returns once they are up,
    // with about when the key went down.
    std::chrono::steady_clock::time_point Tap(KeySym key, std::initializer_list<KeySym> modifiers = {}) const;
    // Holds the key down for `span`, then lets it go; returns once it is up.
    void Hold(KeySym key, std::chrono::milliseconds span) const;
    void Click(QPoint onOutput) const;

private:
    std::vector<std::string> AsPlayer(std::vector<std::string> argv) const;
    void GiveToPlayer(const std::filesystem::path& path) const;
    std::vector<std::string> Session() const;
    // Runs one of sway's tools to its end; its standard output, or nothing if it failed.
    std::optional<std::string> RunTool(const std::vector<std::string>& argv) const;

    std::filesystem::path workDir_;  // its logs
    std::filesystem::path private_;  // the player's own folder
    std::filesystem::path runtime_;
    std::filesystem::path log_;
    std::unique_ptr<ChildProcess> process_;
    std::filesystem::path ipcSocket_;
    // One virtual keyboard stays for as long as sway runs: without any, its seat has no
    // keyboard, and each new one would take the focus's keymap with it when it went.
    std::unique_ptr<ChildProcess> keyboard_;
    // A pointer too, which headless sway lacks, told where to click through a pipe.
    std::filesystem::path clicks_;
    std::unique_ptr<ChildProcess> pointer_;
};
