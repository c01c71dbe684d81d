#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// Figures the kernel keeps for a running process, read from /proc.

// User and system time of all its threads now (one that has ended no longer counts).
std::chrono::duration<double> CpuTime(pid_t pid);
std::size_t ResidentBytes(pid_t pid);
// How often each of its threads has been switched to so far (woken, or taken back after a
// preemption), by thread name; threads of one name add up.
std::map<std::string, long long> ThreadSwitches(pid_t pid);
// Of that, what is not backed by a file: its heap and its shared surfaces, which a leak
// grows, and not the pages of libraries and fonts, which come and go with the page cache.
std::size_t OwnResidentBytes(pid_t pid);
// The CPU time of each of its threads, as CpuTime counts it, by thread name; threads of one name add up.
std::map<std::string, std::chrono::duration<double>> ThreadCpuTimes(pid_t pid);
// The same by thread id, for a process whose threads come and go: a thread's time is then
// told from that of another of the same name. Empty once the process has ended.
std::map<pid_t, std::chrono::duration<double>> CpuTimesByThreadId(pid_t pid);
// The name one of its threads goes by; empty once the thread has ended.
std::string ThreadName(pid_t pid, pid_t thread);
// The files it has mapped, libraries among them, each once.
std::vector<std::string> MappedFiles(pid_t pid);
// Its children now, by pid, with their names.
std::map<pid_t, std::string> Children(pid_t pid);
// One variable of the environment it was started with; empty if it has none such.
std::string StartedWith(pid_t pid, const std::string& variable);
// The processes now that were started with `variable` set to `value`, by pid, with their names.
std::map<pid_t, std::string> ProcessesStartedWith(const std::string& variable, const std::string& value);
