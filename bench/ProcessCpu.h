#pragma once

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>

// The CPU time all of a process's threads take from now on, read thread by thread from the
// scheduler. Read() is called every few milliseconds while the span runs, so that a thread that
// ends meanwhile (the sound device's, going back to sleep) still counts up to its last reading.
class ProcessCpu {
public:
    explicit ProcessCpu(pid_t pid);

    void Read();
    // Since the object was made, up to the last reading.
    std::chrono::duration<double> Taken() const;
    // The same by thread name; threads of one name add up, those that ended among them.
    std::map<std::string, std::chrono::duration<double>> TakenByName() const;

private:
    struct Thread {
        std::chrono::duration<double> first{};  // zero for a thread started since
        std::chrono::duration<double> last{};
        std::string name;
    };

    pid_t pid_;
    std::map<pid_t, Thread> threads_;
    bool started_ = false;
};
