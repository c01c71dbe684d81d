#include <QGuiApplication>

#include <gtest/gtest.h>

// Pictures and fonts need a GUI application; the offscreen platform needs no display.
int main(int argc, char** argv)
{
    // Also when CTest lists the tests, which it does without their environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
