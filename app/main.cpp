/*
 * Starts the game; the no-display handler is in place only while the application object is
 * constructed.
 */
#include "app/Application.h"
#include "app/MainUnit.h"
#include "app/Startup.h"
#include "display/WaylandTitleBars.h"

int main(int argc, char* argv[])
{
    LeaveTitleBarsToTheCompositor();
    ExitQuietlyWithoutDisplay();
    TApplication app(argc, argv);
    StopWatchingForDisplay();
    return RunGame(app, [] { return std::make_unique<TMain>(); });
}
