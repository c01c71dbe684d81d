#pragma once

class QPainter;

// The surface the next frame is composed on, and how many frames ago it was last
// drawn: 1 for the frame before, 2 where two surfaces take turns, 0 for never.
struct BackSurface {
    QPainter& Canvas;
    int Age = 1;
};
