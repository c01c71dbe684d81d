/*
 * Runs a D-Bus session bus of the scenario's own with the accessibility bus on it, and reads the
 * accessible tree through a Python program. The constructor waits first for the bus's address and
 * then for one successful read, and throws Unavailable if either does not come. Every read runs
 * the program afresh and parses the file it printed into a flat list of nodes. Depth and order
 * alone say which node lies under which, and the searches in the tree rest on that.
 */
#include "harness/AccessibilityBus.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>

#ifndef E2E_ACCESSIBLE_TREE_READER
#error "E2E_ACCESSIBLE_TREE_READER must name the Python program that reads the accessible tree"
#endif

namespace {

constexpr auto StartTimeout = std::chrono::seconds(10);
constexpr auto ReaderTimeout = std::chrono::seconds(10);
constexpr auto GoneTimeout = std::chrono::seconds(2);
constexpr const char* DbusDaemon = "/usr/bin/dbus-daemon";
constexpr const char* BusLauncher = "/usr/libexec/at-spi-bus-launcher";
constexpr const char* Python = "/usr/bin/python3";
// With this exit code another try is pointless, so the constructor stops polling and names the
// package to install.
constexpr int ReaderWithoutPyatspi = 3;

// A file that is missing or still empty gives an empty string, so it can be polled before the
// child has written anything.
std::string FileText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Undoes the escapes that keep raw tabs and newlines out of a field. Both characters of a pair are
// consumed together, so an escaped backslash followed by t gives a backslash and a t, not a tab. A
// lone backslash at the end is kept.
std::string Unescaped(const std::string& field)
{
    std::string plain;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            plain += field[i];
            continue;
        }
        const char next = field[++i];
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return plain;
}

std::vector<AccessibleNode> Parsed(const std::string& output)
{
    std::vector<AccessibleNode> nodes;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Splits at raw tabs before unescaping, so an escaped tab stays inside its field.
        for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(Unescaped(line.substr(start, tab - start)));
            start = tab + 1;
        }
        // What follows the last tab is a field too, even when empty; a line ending in a tab still
        // reaches its five fields.
        fields.push_back(Unescaped(line.substr(start)));
        if (fields.size() != 5)
            continue;
        nodes.push_back({std::stoi(fields[0]), fields[1], fields[2], fields[3], fields[4]});
    }
    return nodes;
}

}  // namespace

// The first match in list order wins; later nodes with the same role and name are not reported.
std::optional<std::size_t> AccessibleTree::Find(const std::string& role, const std::string& name) const
{
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i].role == role && nodes_[i].name == name)
            return i;
    }
    return std::nullopt;
}

// The nodes under a parent are those right after it with a greater depth. With depths 0 1 2 2 1
// and parent 1, nodes 2 and 3 are searched and node 4 ends the loop. No name matches any node of
// the role, while an empty name matches only nodes without one.
std::optional<std::size_t> AccessibleTree::FindUnder(std::size_t parent, const std::string& role,
                                                     const std::optional<std::string>& name) const
{
    for (std::size_t i = parent + 1; i < nodes_.size() && nodes_[i].depth > nodes_[parent].depth; ++i) {
        if (nodes_[i].role == role && (!name || nodes_[i].name == *name))
            return i;
    }
    return std::nullopt;
}

std::vector<std::string> AccessibleTree::NamesUnder(std::size_t parent, const std::string& role) const
{
    std::vector<std::string> names;
    for (std::size_t i = parent + 1; i < nodes_.size() && nodes_[i].depth > nodes_[parent].depth; ++i) {
        // Only direct children count here, unlike in FindUnder; deeper nodes are passed over
        // without ending the walk.
        if (nodes_[i].depth == nodes_[parent].depth + 1 && nodes_[i].role == role)
            names.push_back(nodes_[i].name);
    }
    return names;
}

std::string AccessibleTree::Dump() const
{
    std::string dump;
    for (const AccessibleNode& node : nodes_) {
        dump += std::string(static_cast<std::size_t>(2 * node.depth), ' ') + "[" + node.role + "] '" + node.name + "'";
        if (!node.description.empty())
            dump += " description '" + node.description + "'";
        if (!node.text.empty())
            dump += " text '" + node.text.substr(0, 60) + (node.text.size() > 60 ? "...'" : "'");
        dump += "\n";
    }
    return dump.empty() ? "(no application on the bus)\n" : dump;
}

AccessibilityBus::AccessibilityBus(const std::filesystem::path& workDir, Launch launch) : workDir_(workDir)
{
    for (const auto& [program, package] : {std::pair{DbusDaemon, "dbus-daemon"}, std::pair{BusLauncher, "at-spi2-core"},
                                           std::pair{Python, "python3"}}) {
        if (!std::filesystem::exists(program))
            throw Unavailable(std::string(program) + " is missing (Debian: " + package + ")");
    }
    // A home and a runtime folder of its own, so that the accessibility bus's socket and
    // settings stay inside this scenario.
    const auto home = workDir_ / "bus-home";
    const auto runtime = workDir_ / "bus-runtime";
    std::filesystem::create_directories(home);
    MakePrivateFolder(runtime);
    const auto addressFile = workDir_ / "session-bus.address";
    ChildOptions options;
    // The address is not known yet, so this environment lacks it; the same call for the launcher
    // below includes it.
    options.environment = SessionEnvironment();
    options.stdoutFile = addressFile;
    options.stderrFile = workDir_ / "session-bus.log";
    sessionBus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{DbusDaemon, "--session", "--nofork", "--print-address=1",
                                 "--address=unix:path=" + (workDir_ / "session-bus").string()},
        options);
    const bool addressed = PollUntil(
        [&] {
            const std::string printed = FileText(addressFile);
            // The address counts only once its newline is there, as a half-written line would give
            // a cut one. If the daemon has ended, this stops the wait with address_ still empty,
            // which is why both are tested afterwards.
            if (printed.find('\n') == std::string::npos)
                return !sessionBus_->Running();
            address_ = printed.substr(0, printed.find('\n'));
            return true;
        },
        StartTimeout);
    if (!addressed || address_.empty())
        throw Unavailable("the session bus did not start: " + FileText(workDir_ / "session-bus.log"));

    if (launch == Launch::Immediately) {
        ChildOptions launcher;
        launcher.environment = SessionEnvironment();
        launcher.stderrFile = workDir_ / "bus-launcher.log";
        // The accessibility bus and its registry are its children, and go with it.
        launcher.wholeGroup = true;
        launcher_ = std::make_unique<ChildProcess>(std::vector<std::string>{BusLauncher, "--launch-immediately"}, launcher);
    }
    // The first read asks the session bus for the accessibility bus, which starts it if need be.
    std::optional<int> code;
    const bool read = PollUntil(
        [&] {
            // Any other code, or none after a timeout or a signal, means the bus may not be up
            // yet, and the reader is run again.
            code = RunReader();
            return code == 0 || code == ReaderWithoutPyatspi;
        },
        StartTimeout);
    // Tested before the result of the wait, because this code ends the wait as a success too.
    if (code == ReaderWithoutPyatspi)
        throw Unavailable(lastError_ + " (Debian: python3-pyatspi)");
    if (!read)
        throw Unavailable("the accessibility bus did not start: " + lastError_);
}

AccessibilityBus::~AccessibilityBus()
{
    launcher_.reset();
    if (sessionBus_ == nullptr)
        return;
    // The launcher, the accessibility bus and its registry were started by the session bus
    // and share its process group; they go with it.
    const pid_t group = sessionBus_->Pid();
    // A negative number signals the whole process group, whose id is the daemon's pid. The pid is
    // taken beforehand because the object is gone after the reset.
    kill(-group, SIGTERM);
    sessionBus_.reset();
    // Signal 0 only probes: ESRCH means that no process of the group is left. Whatever outlasts
    // GoneTimeout is killed.
    if (!PollUntil([&] { return kill(-group, 0) != 0 && errno == ESRCH; }, GoneTimeout))
        kill(-group, SIGKILL);
}

// The second variable makes Qt offer its accessible tree even when no assistive technology has
// announced itself.
std::vector<std::string> AccessibilityBus::ClientEnvironment() const
{
    return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
}

// The memory backend keeps GSettings from reading or writing the user's stored settings.
std::vector<std::string> AccessibilityBus::SessionEnvironment() const
{
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + (workDir_ / "bus-home").string(),
                                            "XDG_RUNTIME_DIR=" + (workDir_ / "bus-runtime").string(), "LANG=C.UTF-8",
                                            "GSETTINGS_BACKEND=memory"};
    if (!address_.empty())
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
    return environment;
}

// Gives the reader's exit code, or nothing if it ran out of time or did not exit by itself. Each
// run replaces lastError_, which after a normal exit holds what the reader wrote to stderr.
std::optional<int> AccessibilityBus::RunReader()
{
    ChildOptions options;
    options.environment = {"HOME=" + (workDir_ / "bus-home").string(), "LANG=C.UTF-8", "PYTHONIOENCODING=utf-8",
                           "DBUS_SESSION_BUS_ADDRESS=" + address_};
    options.stdoutFile = workDir_ / "accessible-tree.txt";
    options.stderrFile = workDir_ / "accessible-tree.log";
    ChildProcess reader({Python, E2E_ACCESSIBLE_TREE_READER}, options);
    const std::optional<ExitStatus> status = reader.WaitForExit(ReaderTimeout);
    if (!status) {
        lastError_ = "the reader of the accessible tree did not end in time";
        return std::nullopt;
    }
    lastError_ = FileText(options.stderrFile);
    if (!status->exited)
        return std::nullopt;
    return status->code;
}

// A failed run gives an empty tree, which Dump prints just like a bus with no application on it.
// The output is parsed only after code 0, since a reader that failed midway may have left part of
// a tree.
AccessibleTree AccessibilityBus::Read()
{
    if (RunReader() != 0)
        return {};
    return AccessibleTree(Parsed(FileText(workDir_ / "accessible-tree.txt")));
}
