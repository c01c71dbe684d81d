#include "app/Startup.h"

#include "app/Application.h"
#include "compose/DeviceScale.h"
#include "game/PictureSize.h"

#include <QImage>
#include <QMessageBox>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler previousHandler = nullptr;

// Without a display Qt would print a screenful of advice and abort; a player needs one clear line.
void NoDisplayHandler(QtMsgType type, const QMessageLogContext& /*context*/, const QString& /*message*/)
{
    if (type != QtFatalMsg)
        return;
    std::fputs("cyklobuch: nelze otevřít okno, není k dispozici žádný displej.\n", stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// Compositors drawing with a GPU take no larger buffers, and no screen is as large.
constexpr int LargestSide = 16384;

}  // namespace

void ExitQuietlyWithoutDisplay()
{
    previousHandler = qInstallMessageHandler(NoDisplayHandler);
}

void StopWatchingForDisplay()
{
    qInstallMessageHandler(previousHandler);
}

bool DrawableAt(qreal pixelRatio)
{
    if (!std::isfinite(pixelRatio) || pixelRatio <= 0)
        return false;
    const QSize device = DeviceScale(pixelRatio).Size(QSize(PictureWidth, PictureHeight));
    if (device.isEmpty() || device.width() > LargestSide || device.height() > LargestSide)
        return false;
    // Allocated for a moment: a machine short of memory says so now, not in the first frame.
    return !QImage(device, QImage::Format_RGB32).isNull();
}

int RunGame(TApplication& app, const std::function<std::unique_ptr<QWidget>()>& createMainWindow)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen();
        screen != nullptr && !DrawableAt(screen->devicePixelRatio())) {
        std::fprintf(stderr, "cyklobuch: při poměru pixelů obrazovky %g nelze hru vykreslit.\n",
                     screen->devicePixelRatio());
        return EXIT_FAILURE;
    }
    std::unique_ptr<QWidget> window;
    try {
        window = createMainWindow();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Application Error"), QString::fromUtf8(error.what()));
        return EXIT_FAILURE;
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Application Error"), QStringLiteral("Neznámá chyba."));
        return EXIT_FAILURE;
    }
    window->show();
    return app.exec();
}
