#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// How a child process ended.
struct ExitStatus {
    bool exited = false;  // ended by exit(), not by a signal
    int code = 0;         // exit code, or the signal number when not exited
    bool coreDumped = false;
};

struct ChildOptions {
    std::vector<std::string> environment;  // NAME=value; nothing else is inherited
    std::filesystem::path stdoutFile;      // empty: /dev/null
    std::filesystem::path stderrFile;      // empty: /dev/null
    int passFd = -1;                       // a descriptor the child keeps open under the same number
    // Stopped with its whole process group: for a launcher such as dbus-run-session, which
    // leaves its bus and its program running when it is ended itself.
    bool wholeGroup = false;
};

// A started program. Whatever happens in a test, the destructor stops it and
// reaps it, so no scenario leaves a process behind.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // Waits for the process to end by itself; nothing if it is still running at the deadline.
    std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL if it does not go within a second; reaps it.
    void Stop();

private:
    bool Reap(int options);

    void StopGroup();

    pid_t pid_ = -1;
    bool wholeGroup_ = false;
    std::optional<ExitStatus> status_;
};

// Checks `done` every few milliseconds until it holds; false if it still does not at the deadline.
// For what no X server tells of: files, processes, other servers.
bool PollUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout);

// A fresh private folder under the system's temporary folder, for the files of the processes we start.
std::filesystem::path MakeWorkDir(const std::string& prefix);
// Makes `folder` if need be, open to its owner alone, as a session's runtime folder must be.
void MakePrivateFolder(const std::filesystem::path& folder);
