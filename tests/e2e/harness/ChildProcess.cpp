#include "harness/ChildProcess.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto ReapPoll = std::chrono::milliseconds(5);
constexpr auto TermGrace = std::chrono::seconds(1);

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
    if (in < 0 || outFd < 0 || errFd < 0)
        _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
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
    const auto args = CStrings(argv);
    const auto env = CStrings(options.environment);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed for " + argv[0]);
    if (pid_ == 0)
        ExecChild(args.data(), env.data(), out.c_str(), err.c_str(), options.passFd);
    setpgid(pid_, pid_);
    wholeGroup_ = options.wholeGroup;
}

ChildProcess::~ChildProcess()
{
    Stop();
}

bool ChildProcess::Reap(int options)
{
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
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a working folder in " + std::filesystem::temp_directory_path().string());
    return pattern;
}

void MakePrivateFolder(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

namespace {

std::string ThreadName(const std::filesystem::path& task)
{
    std::string name;
    std::getline(std::ifstream(task / "comm"), name);
    return name;
}

// The scheduler's nanoseconds on a CPU, thread by thread, each with its folder under /proc:
// /proc/<pid>/stat counts whole clock ticks, too coarse for a program that runs a percent of
// the time. False if the process could not be read.
bool ForEachThreadOnCpu(pid_t pid,
                        const std::function<void(const std::filesystem::path&, std::chrono::nanoseconds)>& each)
{
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    bool read = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream file(task.path() / "schedstat");
        long long onCpu = 0;
        if (file >> onCpu) {
            each(task.path(), std::chrono::nanoseconds(onCpu));
            read = true;
        }
    }
    return !error && read;
}

std::map<std::string, std::chrono::nanoseconds> OnCpu(pid_t pid)
{
    std::map<std::string, std::chrono::nanoseconds> byThread;
    const auto add = [&](const std::filesystem::path& task, std::chrono::nanoseconds onCpu) {
        byThread[ThreadName(task)] += onCpu;
    };
    if (!ForEachThreadOnCpu(pid, add))
        throw std::runtime_error("cannot read the CPU time of process " + std::to_string(pid));
    return byThread;
}

}  // namespace

std::chrono::duration<double> CpuTime(pid_t pid)
{
    std::chrono::nanoseconds total{0};
    for (const auto& [name, onCpu] : OnCpu(pid))
        total += onCpu;
    return total;
}

std::map<std::string, std::chrono::duration<double>> ThreadCpuTimes(pid_t pid)
{
    std::map<std::string, std::chrono::duration<double>> byThread;
    for (const auto& [name, onCpu] : OnCpu(pid))
        byThread[name] = onCpu;
    return byThread;
}

std::map<pid_t, std::chrono::duration<double>> CpuTimesByThreadId(pid_t pid)
{
    std::map<pid_t, std::chrono::duration<double>> byId;
    ForEachThreadOnCpu(pid, [&](const std::filesystem::path& task, std::chrono::nanoseconds onCpu) {
        byId[static_cast<pid_t>(std::stol(task.filename().string()))] = onCpu;
    });
    return byId;
}

namespace {

std::size_t StatusBytes(pid_t pid, const std::string& field)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    constexpr std::size_t BytesPerKiB = 1024;
    while (std::getline(file, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stoull(line.substr(line.find_first_of("0123456789"))) * BytesPerKiB;
    }
    throw std::runtime_error("cannot read " + field + " of process " + std::to_string(pid));
}

}  // namespace

std::map<std::string, long long> ThreadSwitches(pid_t pid)
{
    std::map<std::string, long long> switches;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const std::string name = ThreadName(task.path());
        std::ifstream status(task.path() / "status");
        std::string field;
        long long count = 0;
        while (status >> field) {
            if ((field == "voluntary_ctxt_switches:" || field == "nonvoluntary_ctxt_switches:") && status >> count)
                switches[name] += count;
        }
    }
    return switches;
}

std::size_t ResidentBytes(pid_t pid)
{
    return StatusBytes(pid, "VmRSS");
}

std::size_t OwnResidentBytes(pid_t pid)
{
    return StatusBytes(pid, "RssAnon") + StatusBytes(pid, "RssShmem");
}

std::vector<std::string> MappedFiles(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> files;
    std::string line;
    while (std::getline(maps, line)) {
        // address, permissions, offset, device, inode, then the path, if any
        std::istringstream fields(line);
        std::string skipped;
        std::string path;
        for (int i = 0; i < 5; ++i)
            fields >> skipped;
        if (fields >> path && path.front() == '/' && (files.empty() || files.back() != path))
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::map<pid_t, std::string> Children(pid_t pid)
{
    std::map<pid_t, std::string> children;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream listed(task.path() / "children");
        pid_t child = 0;
        while (listed >> child)
            children[child] = ThreadName("/proc/" + std::to_string(child));
    }
    return children;
}

std::string StartedWith(pid_t pid, const std::string& variable)
{
    std::ifstream environment("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string entry;
    while (std::getline(environment, entry, '\0')) {
        if (entry.rfind(variable + "=", 0) == 0)
            return entry.substr(variable.size() + 1);
    }
    return {};
}

std::map<pid_t, std::string> ProcessesStartedWith(const std::string& variable, const std::string& value)
{
    std::map<pid_t, std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto pid = static_cast<pid_t>(std::stol(name));
        if (StartedWith(pid, variable) == value)
            found[pid] = ThreadName(entry.path());
    }
    return found;
}
