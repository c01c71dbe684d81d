#pragma once

#include "harness/XTypes.h"

#include <QPoint>

// The mouse through XTest, as a player would move it and click.
class Pointer {
public:
    explicit Pointer(Display* display) : display_(display) {}

    void MoveTo(QPoint onScreen);
    // A left click where the pointer is.
    void Click();

private:
    Display* display_;
};
