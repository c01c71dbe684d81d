// The toolkit's floor for a frame on Wayland, for bench/run-e2e-figures --wayland to measure
// beside the game: a plain Qt window that wakes on every refresh tick and does nothing
// else, or with --hears, on each tick also asks the compositor for one message back, as
// the game hears once a frame that the compositor let go of a buffer. Whatever the message,
// Qt's threads that read the compositor's socket wake for it, and then the window's thread.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
// 17 + 17 + 16 ms: 60 ticks a second, as the game keeps to the output's 60 Hz.
constexpr std::array<int, 3> TickIntervals{17, 17, 16};

class Plain final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter(this).fillRect(0, 0, width(), height(), QColor(231, 231, 231));
    }
};

void OnAnswer(void* /*data*/, wl_callback* callback, std::uint32_t /*serial*/)
{
    wl_callback_destroy(callback);
}
constexpr wl_callback_listener AnswerListener{OnAnswer};

}  // namespace

int main(int argc, char** argv)
{
    const QGuiApplication application(argc, argv);
    const bool hears = argc > 1 && std::strcmp(argv[1], "--hears") == 0;
    Plain window;
    window.setTitle(QStringLiteral("Cyklobuch: Qt Wayland peer"));
    window.resize(Width, Height);
    window.show();

    wl_display* display = nullptr;
    if (QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface())
        display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (hears && display == nullptr) {
        std::fprintf(stderr, "qt_wayland_peer: --hears needs Qt's wayland platform\n");
        return 1;
    }
    // A queue of our own, as the game's buffers have, so that Qt's threads never run our handler.
    wl_event_queue* queue = nullptr;
    wl_display* ours = nullptr;
    if (hears) {
        queue = wl_display_create_queue(display);
        ours = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(ours), queue);
    }

    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    std::size_t tick = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        ticks.setInterval(TickIntervals[++tick % TickIntervals.size()]);
        if (!hears)
            return;
        wl_display_dispatch_queue_pending(display, queue);
        wl_callback_add_listener(wl_display_sync(ours), &AnswerListener, nullptr);
        wl_display_flush(display);
    });
    ticks.start(TickIntervals[0]);
    const int status = QGuiApplication::exec();
    if (ours != nullptr)
        wl_proxy_wrapper_destroy(ours);
    if (queue != nullptr)
        wl_event_queue_destroy(queue);
    return status;
}
