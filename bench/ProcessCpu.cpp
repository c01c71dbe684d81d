/*
 * Nothing is ever removed from the map of threads, so each reading only adds entries or moves
 * their last figures forward, and both totals are sums of last minus first over it.
 */
#include "bench/ProcessCpu.h"

#include "harness/ProcessFigures.h"

#include <stdexcept>
#include <string>

ProcessCpu::ProcessCpu(pid_t pid) : pid_(pid)
{
    Read();
    started_ = true;
}

void ProcessCpu::Read()
{
    const auto onCpu = CpuTimesByThreadId(pid_);
    if (onCpu.empty())
        throw std::runtime_error("cannot read the CPU time of process " + std::to_string(pid_));
    for (const auto& [id, taken] : onCpu) {
        auto [thread, added] = threads_.try_emplace(id);
        // Only the constructor's reading sets a baseline: a thread at 5 s then and 7 s later
        // counts 2 s, while one first met later at 0.3 s counts in full.
        if (added && !started_)
            thread->second.first = taken;
        if (added)
            thread->second.name = ThreadName(pid_, id);
        thread->second.last = taken;
    }
}

std::chrono::duration<double> ProcessCpu::Taken() const
{
    std::chrono::duration<double> total{};
    for (const auto& [id, thread] : threads_)
        total += thread.last - thread.first;
    return total;
}

std::map<std::string, std::chrono::duration<double>> ProcessCpu::TakenByName() const
{
    std::map<std::string, std::chrono::duration<double>> byName;
    for (const auto& [id, thread] : threads_)
        byName[thread.name] += thread.last - thread.first;
    return byName;
}
