#include "app/Startup.h"

#include "app/Application.h"

#include <QMessageBox>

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

}  // namespace

void ExitQuietlyWithoutDisplay()
{
    previousHandler = qInstallMessageHandler(NoDisplayHandler);
}

void StopWatchingForDisplay()
{
    qInstallMessageHandler(previousHandler);
}

int RunGame(TApplication& app, const std::function<std::unique_ptr<QWidget>()>& createMainWindow)
{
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
