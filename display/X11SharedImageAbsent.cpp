// Built instead of X11SharedImage.cpp where X11's shared memory is not available or
// switched off: no shared surface is ever made, and the toolkit shows the frames.
#include "display/X11SharedImage.h"

struct X11SharedImage::Handles {};

std::unique_ptr<X11SharedImage> X11SharedImage::Create(QWidget& /*widget*/, QSize /*size*/, int /*liftRows*/)
{
    return nullptr;
}

X11SharedImage::X11SharedImage(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

X11SharedImage::~X11SharedImage() = default;

void X11SharedImage::Present(int /*index*/, std::span<const QRect> /*areas*/) {}

bool X11SharedImage::WaitUntilRead(int /*index*/)
{
    return true;
}

bool X11SharedImage::Lift(int /*rows*/, QRgb /*below*/)
{
    return false;
}
