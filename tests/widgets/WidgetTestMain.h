#pragma once

#include "app/Application.h"

#include <QTest>

// Like QTEST_MAIN, but with the game's own application object, so that tests
// see its title and error report.
#define CYKLOBUCH_WIDGET_TEST_MAIN(TestClass)  \
    int main(int argc, char** argv)            \
    {                                          \
        TApplication app(argc, argv);          \
        app.setAttribute(Qt::AA_Use96Dpi);     \
        TestClass test;                        \
        return QTest::qExec(&test, argc, argv); \
    }
