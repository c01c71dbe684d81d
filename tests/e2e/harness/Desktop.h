#pragma once

#include "harness/ChildProcess.h"
#include "harness/DesktopKind.h"
#include "harness/XTypes.h"

#include <QImage>
#include <QRect>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

// One desktop with the game on it, as a player sees and drives it: the whole screen, the
// keyboard and the pointer. The same scenarios run on each. Everything ends with the object.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Starts the game and waits for its start scene; where the picture shows on the screen.
    virtual QRect StartGame() = 0;
    virtual QImage Screen() = 0;
    // Presses the modifiers, then the key, then lets them all go; about when the key went down.
    virtual std::chrono::steady_clock::time_point Tap(KeySym key, std::initializer_list<KeySym> modifiers = {}) = 0;
    virtual void Click(QPoint onScreen) = 0;
    // Until `done` holds, while the desktop's own events go on; false if not before the timeout.
    virtual bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) = 0;
    virtual std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds timeout) = 0;
    virtual std::string GameErrors() const = 0;
    virtual pid_t GamePid() const = 0;
};

// Throws DesktopUnavailable, saying why, where the desktop cannot start here.
std::unique_ptr<Desktop> OpenDesktop(const DesktopKind& kind, const std::filesystem::path& workDir);

// Where `after` differs from `before` (of the same size) by more than a shading's worth: the
// span of the rows, and of the columns, in which enough pixels differ for a window's edge, so
// that a faint shadow or a dithered background does not count. Empty where nothing did.
QRect ChangedArea(const QImage& before, const QImage& after);
