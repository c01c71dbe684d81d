// A pointer for a compositor that has none (sway, headless), through wlroots' virtual pointer
// protocol. It stays for as long as it runs, so that clients keep their pointer, and clicks
// wherever its command pipe says: one "x y" line a click, in the output's pixels.
#include <wayland-client.h>

#include "protocols/wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

constexpr std::uint32_t LeftButton = 0x110;  // BTN_LEFT
constexpr auto Between = std::chrono::milliseconds(30);

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t /*version*/)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::string_view(interface) == wl_seat_interface.name && globals->seat == nullptr)
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::string_view(interface) == zwlr_virtual_pointer_manager_v1_interface.name)
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void OnGlobalRemoved(void*, wl_registry*, std::uint32_t) {}

std::uint32_t Now()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s COMMAND-PIPE OUTPUT-WIDTH OUTPUT-HEIGHT\n", argv[0]);
        return 2;
    }
    const auto width = static_cast<std::uint32_t>(std::atoi(argv[2]));
    const auto height = static_cast<std::uint32_t>(std::atoi(argv[3]));
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("no Wayland display\n", stderr);
        return 1;
    }
    Globals globals;
    const wl_registry_listener listener{OnGlobal, OnGlobalRemoved};
    wl_registry_add_listener(wl_display_get_registry(display), &listener, &globals);
    wl_display_roundtrip(display);
    if (globals.manager == nullptr) {
        std::fputs("the compositor offers no virtual pointer\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer
        = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    wl_display_roundtrip(display);

    // Opened for writing too, so that the pipe never reads as ended between two writers.
    FILE* commands = std::fopen(argv[1], "r+");
    if (commands == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    while (std::fscanf(commands, "%u %u", &x, &y) == 2) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), x, y, width, height);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_flush(display);
        std::this_thread::sleep_for(Between);
        for (const std::uint32_t state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
            zwlr_virtual_pointer_v1_button(pointer, Now(), LeftButton, state);
            zwlr_virtual_pointer_v1_frame(pointer);
            wl_display_flush(display);
            std::this_thread::sleep_for(Between);
        }
        wl_display_roundtrip(display);
    }
    wl_display_disconnect(display);
    return 0;
}
