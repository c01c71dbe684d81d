/*
 * Starts programs with fork and execve, follows them through waitpid and ends them with signals.
 * Waiting goes through Reap, which stores the exit status once, so the running check, the timed
 * wait and the stop agree on one result. Stopping takes either the child alone or its whole
 * process group, and the destructor does it as well. The remaining functions poll a condition and
 * make folders.
 */
#include "harness/ChildProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto ReapPoll = std::chrono::milliseconds(5);
constexpr auto TermGrace = std::chrono::seconds(1);

// The pointers borrow from `strings`, which must outlive the result; execve needs the closing
// null.
std::vector<char*> CStrings(const std::vector<std::string>& strings)
{
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (const std::string& s : strings)
        result.push_back(const_cast<char*>(s.c_str()));
    result.push_back(nullptr);
    return result;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(char* const* argv, char* const* envp, const char* out, const char* err, int passFd)
{
    setpgid(0, 0);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const int in = open("/dev/null", O_RDONLY);
    const int outFd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 127 is the exit code shells use for a command that could not be run; the parent learns of a
    // failed start only through it.
    if (in < 0 || outFd < 0 || errFd < 0)
        _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    // dup2 clears close-on-exec on the copies it makes, but this descriptor keeps its own number,
    // so the flag has to be cleared by hand.
    if (passFd >= 0) {
        const int flags = fcntl(passFd, F_GETFD);
        fcntl(passFd, F_SETFD, flags & ~FD_CLOEXEC);
    }
    execve(argv[0], argv, envp);
    _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options)
{
    if (argv.empty())
        throw std::invalid_argument("no program to start");
    const std::string out = options.stdoutFile.empty() ? "/dev/null" : options.stdoutFile.string();
    const std::string err = options.stderrFile.empty() ? "/dev/null" : options.stderrFile.string();
    // Built before the fork, because the child should not allocate memory.
    const auto args = CStrings(argv);
    const auto env = CStrings(options.environment);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed for " + argv[0]);
    if (pid_ == 0)
        ExecChild(args.data(), env.data(), out.c_str(), err.c_str(), options.passFd);
    // Set on both sides of the fork: whichever process runs first, the group exists before either
    // goes on to need it.
    setpgid(pid_, pid_);
    wholeGroup_ = options.wholeGroup;
}

ChildProcess::~ChildProcess()
{
    Stop();
}

bool ChildProcess::Reap(int options)
{
    // Once reaped, the number may belong to another process, so waitpid is not called again.
    if (status_)
        return true;
    int raw = 0;
    const pid_t result = waitpid(pid_, &raw, options);
    if (result != pid_)
        return false;
    ExitStatus status;
    status.exited = WIFEXITED(raw);
    status.code = status.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
    status.coreDumped = WIFSIGNALED(raw) && WCOREDUMP(raw);
    status_ = status;
    return true;
}

bool ChildProcess::Running()
{
    return !Reap(WNOHANG);
}

std::optional<ExitStatus> ChildProcess::WaitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!Reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(ReapPoll);
    }
    return status_;
}

void ChildProcess::Stop()
{
    if (pid_ > 0 && wholeGroup_) {
        StopGroup();
        return;
    }
    if (pid_ <= 0 || Reap(WNOHANG))
        return;
    kill(pid_, SIGTERM);
    if (WaitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(TermGrace)))
        return;
    kill(pid_, SIGKILL);
    Reap(0);
}

void ChildProcess::StopGroup()
{
    // The group keeps the leader's number, and only processes we started are in it.
    const auto groupGone = [&] {
        // A dead leader stays in the group until it is reaped and would keep the kill test
        // succeeding.
        Reap(WNOHANG);
        return kill(-pid_, 0) != 0;
    };
    if (groupGone())
        return;
    kill(-pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + TermGrace;
    while (!groupGone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(ReapPoll);
    if (!groupGone())
        kill(-pid_, SIGKILL);
    if (!status_)
        Reap(0);
}

bool PollUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout)
{
    constexpr auto Poll = std::chrono::milliseconds(20);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(Poll);
    }
    return true;
}

std::filesystem::path MakeWorkDir(const std::string& prefix)
{
    // mkdtemp replaces the six X's in place, so the pattern becomes the folder's path.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a working folder in " + std::filesystem::temp_directory_path().string());
    return pattern;
}

void MakePrivateFolder(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    // Replacing the mode also drops group and other access from a folder that already existed.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}
