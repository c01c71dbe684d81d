#include "Application.h"
#include "MainUnit.h"
#include "Startup.h"

int main(int argc, char* argv[])
{
    ExitQuietlyWithoutDisplay();
    TApplication app(argc, argv);
    StopWatchingForDisplay();
    return RunGame(app, [] { return std::make_unique<TMain>(); });
}
