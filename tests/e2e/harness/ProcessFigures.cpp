/*
 * Reads figures of running processes from the text files under /proc, opening them anew at each
 * call. The CPU times all come from ForEachThreadOnCpu: OnCpu adds them up by thread name for
 * CpuTime and ThreadCpuTimes, while CpuTimesByThreadId keeps threads apart. A process may end
 * while it is being read: the CPU times by name and the memory figures throw if nothing could be
 * read, whereas the other lookups give empty or shorter results.
 */
#include "harness/ProcessFigures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace {

// Works for a thread's folder and for a process's own, as both hold a comm file. The kernel keeps
// at most 15 characters of a name, so longer ones arrive cut. A folder that has gone gives an
// empty name.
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
        // The first number in schedstat is the time spent running, and the rest is left unread. A
        // thread that ended after the folder was listed fails here and is passed over without
        // failing the whole read.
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
        // A new name starts at zero, so two threads of one name with 3 ms and 5 ms give 8 ms.
        byThread[ThreadName(task)] += onCpu;
    };
    if (!ForEachThreadOnCpu(pid, add))
        throw std::runtime_error("cannot read the CPU time of process " + std::to_string(pid));
    return byThread;
}

}  // namespace

std::chrono::duration<double> CpuTime(pid_t pid)
{
    // Summed in whole nanoseconds and turned into seconds only on return, so no rounding builds up
    // over many threads.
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
    // The result is ignored on purpose of the contract: a process that has ended gives an empty
    // map here, not an exception.
    ForEachThreadOnCpu(pid, [&](const std::filesystem::path& task, std::chrono::nanoseconds onCpu) {
        byId[static_cast<pid_t>(std::stol(task.filename().string()))] = onCpu;
    });
    return byId;
}

std::string ThreadName(pid_t pid, pid_t thread)
{
    return ThreadName(std::filesystem::path("/proc") / std::to_string(pid) / "task" / std::to_string(thread));
}

namespace {

std::size_t StatusBytes(pid_t pid, const std::string& field)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    constexpr std::size_t BytesPerKiB = 1024;
    while (std::getline(file, line)) {
        // The colon keeps a field from matching a longer name that begins with it. A line such as
        // "VmRSS:   5120 kB" is read from its first digit up to the space, giving 5120 * 1024 =
        // 5242880 bytes.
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
            // Reading word by word, a label is followed directly by its number. A thread with 120
            // voluntary and 7 involuntary switches adds 127 to its name.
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
        // The leading slash leaves out anonymous memory and entries such as [heap]. Comparing with
        // the last path drops the neighbouring segments of one library early; sorting below
        // catches repeats further apart.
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
        // The kernel lists children under the thread that created them, so every thread's folder
        // has to be visited.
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
    // Entries in environ end with a zero byte, not a newline, so a value may itself contain line
    // breaks.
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
        // Only folders named by digits alone are processes; this also keeps std::stol from
        // throwing on the other entries.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto pid = static_cast<pid_t>(std::stol(name));
        // An environment that cannot be read compares as an empty string, so a non-empty value
        // matches only processes really started with it.
        if (StartedWith(pid, variable) == value)
            found[pid] = ThreadName(entry.path());
    }
    return found;
}
