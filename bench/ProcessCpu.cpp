#include "bench/ProcessCpu.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

ProcessCpu::ProcessCpu(pid_t pid) : pid_(pid)
{
    Read();
    started_ = true;
}

void ProcessCpu::Read()
{
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
    std::error_code error;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream file(task.path() / "schedstat");
        long long onCpu = 0;
        if (!(file >> onCpu))
            continue;
        any = true;
        const auto id = static_cast<pid_t>(std::stol(task.path().filename().string()));
        auto [thread, added] = threads_.try_emplace(id);
        if (added && !started_)
            thread->second.first = onCpu;
        if (added)
            std::getline(std::ifstream(task.path() / "comm"), thread->second.name);
        thread->second.last = onCpu;
    }
    if (error || !any)
        throw std::runtime_error("cannot read the CPU time of process " + std::to_string(pid_));
}

std::chrono::duration<double> ProcessCpu::Taken() const
{
    long long total = 0;
    for (const auto& [id, thread] : threads_)
        total += thread.last - thread.first;
    return std::chrono::nanoseconds(total);
}

std::map<std::string, std::chrono::duration<double>> ProcessCpu::TakenByName() const
{
    std::map<std::string, std::chrono::duration<double>> byName;
    for (const auto& [id, thread] : threads_)
        byName[thread.name] += std::chrono::nanoseconds(thread.last - thread.first);
    return byName;
}
