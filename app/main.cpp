#include "app/Application.h"
#include "app/MainUnit.h"
#include "app/Startup.h"

int main(int argc, char* argv[])
{
    ExitQuietlyWithoutDisplay();
    TApplication app(argc, argv);
    StopWatchingForDisplay();
    return RunGame(app, [] { return std::make_unique<TMain>(); });
}
