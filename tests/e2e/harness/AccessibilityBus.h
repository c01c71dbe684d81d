#pragma once

#include "harness/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// One object of an accessible tree, as AT-SPI shows it to a screen reader.
struct AccessibleNode {
    int depth = 0;
    std::string role;  // AT-SPI's role name: "canvas", "label", "text", "menu item"...
    std::string name;
    std::string description;
    std::string text;  // what its Text interface holds, if it has one
};

// The trees of every application on the bus, in tree order (each object before its children).
class AccessibleTree {
public:
    AccessibleTree() = default;
    explicit AccessibleTree(std::vector<AccessibleNode> nodes) : nodes_(std::move(nodes)) {}

    bool Empty() const { return nodes_.empty(); }
    // The first object with this role and name; nothing if there is none.
    std::optional<std::size_t> Find(const std::string& role, const std::string& name) const;
    // The first object with this role anywhere under `parent`.
    std::optional<std::size_t> FindUnder(std::size_t parent, const std::string& role,
                                         const std::optional<std::string>& name = std::nullopt) const;
    // The names of the objects right under `parent` with this role.
    std::vector<std::string> NamesUnder(std::size_t parent, const std::string& role) const;
    const AccessibleNode& operator[](std::size_t index) const { return nodes_[index]; }
    // The whole tree as the reader printed it, indented, for a failure's message.
    std::string Dump() const;

private:
    std::vector<AccessibleNode> nodes_;
};

// A private D-Bus session bus for one scenario, with the accessibility bus on it: the
// session bus starts at-spi2-core's launcher when first asked for it, or the launcher is
// started at once, as a desktop session starts it for a screen reader; the launcher
// starts the accessibility bus and its registry. The tree is read from outside, by
// pyatspi in a short Python program, afresh each time. Every process of the bus ends with
// the object.
class AccessibilityBus {
public:
    // Where the bus cannot start, with the reason.
    class Unavailable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    enum class Launch { WhenAskedFor, Immediately };

    explicit AccessibilityBus(const std::filesystem::path& workDir, Launch launch = Launch::WhenAskedFor);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // For a program's environment: the bus, and Qt showing its tree with no screen reader running.
    std::vector<std::string> ClientEnvironment() const;
    // For a program of the session's own, such as a screen reader: the bus, a home and a
    // runtime folder, settings kept in memory.
    std::vector<std::string> SessionEnvironment() const;
    // The trees as they are now; empty if the reader could not read them (an application
    // may be half registered), with the reason in LastError().
    AccessibleTree Read();
    const std::string& LastError() const { return lastError_; }

private:
    // The reader's exit code; nothing if it did not end in time.
    std::optional<int> RunReader();

    std::filesystem::path workDir_;
    std::unique_ptr<ChildProcess> sessionBus_;
    std::unique_ptr<ChildProcess> launcher_;
    std::string address_;
    std::string lastError_;
};
