#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// Counts the calls a running process makes on its main thread to one exported function of a
// shared library it has loaded: a uprobe of the kernel's perf events (what `perf probe` and `perf stat` set up),
// open only to us and gone with the object. A compositor calls such a function once for each
// frame it presents at its output, so this counts the frames that reach the output.
class CallCounter {
public:
    // `library` is the start of the library's file name ("libwlroots.so"). Throws
    // std::runtime_error, saying why, where the process has not loaded it, the function
    // is not among its exports, or the kernel lets us count nothing (we are not root, and
    // kernel.perf_event_paranoid is above 1).
    CallCounter(pid_t pid, const std::string& library, const std::string& function);
    ~CallCounter();
    CallCounter(const CallCounter&) = delete;
    CallCounter& operator=(const CallCounter&) = delete;

    std::uint64_t Count() const;

private:
    int event_ = -1;
};
