#pragma once

// The picture the game is seen in, in logical pixels: the world's positions are
// drawn on it one to one, the window's client area and the drawing surface are its
// size, and the road picture fills it.
inline constexpr int PictureWidth = 640;
inline constexpr int PictureHeight = 480;
