#pragma once

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QString>

#include <exception>
#include <functional>
#include <future>
#include <type_traits>
#include <utility>
#include <vector>

inline const QString ApplicationTitle = QStringLiteral("Cyklobuch - nevhodné pro ochránce zvířat");

// The application object: its title, and the error report that shows an error
// escaping any handler in a message box and lets the event loop go on. The title
// is kept here rather than as Qt's display name, which Qt would append to every
// dialog's caption.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    static QString Title() { return ApplicationTitle; }
    // The game's face, which the window and the dialogs use at 8 points: made ready on a
    // thread of its own from the start on, while the window is made, and the application's
    // from the moment the window asks for it.
    void UseGameFont();

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error's message in a box captioned with the application title.
    void ShowException(const QString& message);
    void ShowCurrentException();

    // Called when the first error box opens and when the last one closes (an error
    // may come while another is shown), so the game can stop its frames meanwhile.
    void SetReportGuard(std::function<void(bool reporting)> guard) { reportGuard_ = std::move(guard); }

    // Qt's bridge to a screen reader holds each key event until the screen reader has
    // answered that it does not want it, which it does when it has time. Key events this
    // says yes to go to the game at once, and the screen reader does not hear them.
    using KeyFilter = std::function<bool(const QObject* receiver, const QKeyEvent& key)>;
    void SetKeysKeptFromScreenReader(KeyFilter kept) { keptFromScreenReader_ = std::move(kept); }

private:
    std::shared_future<std::vector<QImage>> looks_;  // the game's face is ready before the icon's pictures
    bool gameFontUsed_ = false;
    bool KeptFromScreenReader(const QObject* receiver, const QEvent& event) const;
    bool NotifyUnheard(QObject* receiver, QKeyEvent& key);

    std::function<void(bool)> reportGuard_;
    KeyFilter keptFromScreenReader_;
    int reportsShown_ = 0;
};

namespace detail {

// Calls the handler with the arguments it takes; a signal may pass more than it needs.
template <typename Handler, typename... Args>
void CallWithWhatItTakes(Handler& handler, Args&&... args)
{
    if constexpr (std::is_invocable_v<Handler&, Args...>)
        handler(std::forward<Args>(args)...);
    else
        handler();
}

}  // namespace detail

// Runs a handler and reports an error it raises instead of letting it unwind into Qt.
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler = std::move(handler)](auto&&... args) mutable {
        try {
            detail::CallWithWhatItTakes(handler, std::forward<decltype(args)>(args)...);
        } catch (...) {
            if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance()))
                app->ShowCurrentException();
        }
    };
}
