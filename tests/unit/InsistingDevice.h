#pragma once

// A sound device that opens at a rate and channel count of its own, whatever the program asks
// for, as some sound cards and sound servers do. While one lives, every device SDL opens in
// this test program is such a device, as far as the program allows SDL to change its request;
// SDL would convert the rest itself, so that part of the request goes through as asked.
class InsistingDevice {
public:
    InsistingDevice(int rate, int channels);
    ~InsistingDevice();
    InsistingDevice(const InsistingDevice&) = delete;
    InsistingDevice& operator=(const InsistingDevice&) = delete;

    // Whether this platform lets the test program stand in for SDL's opening of a device.
    static bool Available();
};
