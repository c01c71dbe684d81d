#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs the event loop until `done` holds or `ms` pass; frames and timers run meanwhile.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 3000)
{
    return QTest::qWaitFor(done, ms);
}

// Lets the event loop run for a while.
inline void RunFor(int ms)
{
    QTest::qWait(ms);
}

// Calls `action` on the next modal window that opens (other than `besides`), from inside its loop.
inline void OnNextModal(std::function<void(QWidget*)> action, const QWidget* besides = nullptr)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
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
