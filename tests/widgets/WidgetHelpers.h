#pragma once

#include "game/GameState.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// What a test waits for comes within this however busy the machine is; a fault never comes.
constexpr int PatienceMs = 10000;
// How long a test looks for something that must not happen, such as the world moving while it
// is held. A busy machine only makes it less likely to happen, so it never fails such a check.
constexpr int LookoutMs = 300;

// Runs the event loop until `done` holds or `ms` pass; frames and timers run meanwhile.
inline bool WaitUntil(const std::function<bool()>& done, int ms = PatienceMs)
{
    return QTest::qWaitFor(done, ms);
}

// Lets the event loop run for a while.
inline void RunFor(int ms)
{
    QTest::qWait(ms);
}

// The dashes move with every frame of play, so they tell whether the world goes on.
inline bool WorldMoves(const GameState& state)
{
    const auto dashes = state.Dashes;
    return WaitUntil([&] { return state.Dashes != dashes; });
}

inline bool WorldStandsStill(const GameState& state)
{
    const auto dashes = state.Dashes;
    return !WaitUntil([&] { return state.Dashes != dashes; }, LookoutMs);
}

// Calls `action` on the next modal window that opens (other than `besides`), from inside its loop.
inline void OnNextModal(std::function<void(QWidget*)> action, const QWidget* besides = nullptr)
{
    auto* poll = new QTimer(qApp);
    // Looked for at every pass of the loop: the action sees the dialog as soon as it is modal.
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, besides, action = std::move(action)] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != besides) {
            poll->stop();
            poll->deleteLater();
            action(modal);
        }
    });
    poll->start();
}

// Shows a window and waits until it has the focus, as a player's first look at it.
template <typename Window>
std::unique_ptr<Window> Opened()
{
    auto window = std::make_unique<Window>();
    window->show();
    // The caller checks the focus, so that a failure is reported where it matters.
    static_cast<void>(QTest::qWaitForWindowActive(window.get()));
    return window;
}
