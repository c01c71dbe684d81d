// Where a program's symbols do not stand in for a library's (Windows DLLs bind each import to
// its own library), devices open as asked, and the tests that need another say so and skip.

#include "InsistingDevice.h"

InsistingDevice::InsistingDevice(int, int) {}

InsistingDevice::~InsistingDevice() = default;

bool InsistingDevice::Available()
{
    return false;
}
