#pragma once

#include "harness/ChildProcess.h"
#include "harness/WaylandCompositor.h"
#include "harness/XServer.h"

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>

// GNOME's compositor on Wayland, with a private session bus that ends with it. Nested, its one
// output is a window of the private X server, as big as the X screen; like weston, it must be
// the only client there that manages windows. Headless, as GNOME runs without a screen, its
// output is a virtual monitor shown nowhere, and keys reach it through its remote desktop
// interface. It ends with the object.
class Mutter : public WaylandCompositor {
public:
    static constexpr int HeadlessWidth = 1280;
    static constexpr int HeadlessHeight = 1024;

    Mutter(XServer& server, const std::filesystem::path& workDir);
    explicit Mutter(const std::filesystem::path& workDir);
    ~Mutter() override;
    Mutter(const Mutter&) = delete;
    Mutter& operator=(const Mutter&) = delete;

    const std::filesystem::path& Socket() const override { return socket_; }
    // None when headless.
    Window Output() const override { return output_; }
    int Scale() const override { return 1; }
    // Its stock background: a dark blue gradient.
    bool ShowsDesktop(QRgb pixel) const override;
    // mutter's own process, under its session bus.
    pid_t Pid() const override { return pid_; }

    // Headless only: keys to the focused window, through the remote desktop interface.
    void Tap(KeySym key, std::initializer_list<KeySym> modifiers = {}) const;
    void Hold(KeySym key, std::chrono::milliseconds span) const;

private:
    // Starts mutter with these arguments and waits for its socket; headless, for its keyboard too.
    void Start(std::vector<std::string> arguments, ChildOptions options, const std::filesystem::path& workDir);
    void Send(KeySym key, bool down) const;

    std::filesystem::path socket_;
    std::unique_ptr<ChildProcess> process_;
    pid_t pid_ = -1;
    Window output_ = 0;
    std::unique_ptr<ChildProcess> keyboard_;
    int keys_ = -1;  // the pipe to the keyboard
};
