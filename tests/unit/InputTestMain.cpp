#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

// The keyboard feed watches real windows, so these tests need a widget
// application; without a display of their own they use Qt's offscreen one, also
// when CTest runs the program only to list its tests.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
