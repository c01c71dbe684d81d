// A pointer for a compositor that has none (sway, headless), through wlroots' virtual pointer
// protocol. It stays for as long as it runs, so that clients keep their pointer, and clicks
// wherever its command pipe says: one "x y" line a click, in the output's pixels.
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

// The protocol's requests, in its own order, which fixes their numbers on the wire.
const wl_interface* noTypes[5] = {};
// Each entry's place is its request number: motion is 0, motion_absolute 1, button 2, frame 4. In
// the signatures u is an unsigned integer, i a signed one and f a fixed-point number. noTypes has
// five entries because there is one type per argument, and motion_absolute has five.
const wl_message pointerRequests[] = {
    {"motion", "uff", noTypes},         {"motion_absolute", "uuuuu", noTypes}, {"button", "uuu", noTypes},
    {"axis", "uuf", noTypes},           {"frame", "", noTypes},                {"axis_source", "u", noTypes},
    {"axis_stop", "uu", noTypes},       {"axis_discrete", "uufi", noTypes},    {"destroy", "", noTypes},
};
// The 9 must match the number of entries in pointerRequests; the 0 and nullptr declare that the
// interface has no events.
const wl_interface pointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, pointerRequests, 0, nullptr};
const wl_interface* createTypes[] = {&wl_seat_interface, &pointerInterface};
const wl_message managerRequests[] = {{"create_virtual_pointer", "?on", createTypes}, {"destroy", "", noTypes}};
const wl_interface managerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0, nullptr};
enum PointerRequest : std::uint32_t { MotionAbsolute = 1, Button = 2, Frame = 4 };
constexpr std::uint32_t CreateVirtualPointer = 0;

constexpr std::uint32_t LeftButton = 0x110;  // BTN_LEFT
constexpr auto Between = std::chrono::milliseconds(30);

// Filled by OnGlobal during the first roundtrip. The seat may stay null, as the ? in the create
// request's signature allows, but without a manager main gives up.
struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t /*version*/)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::string_view(interface) == wl_seat_interface.name && globals->seat == nullptr)
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::string_view(interface) == managerInterface.name)
        globals->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &managerInterface, 1));
}

// libwayland aborts if an event arrives for which the listener has no function, so this one is
// needed although it does nothing.
void OnGlobalRemoved(void*, wl_registry*, std::uint32_t) {}

// Milliseconds cut to 32 bits, so the value wraps round after about 49.7 days; its starting point
// is arbitrary.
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
    // The globals arrive as events, and this call runs OnGlobal for them before it returns; until
    // then both pointers are null.
    wl_display_roundtrip(display);
    if (globals.manager == nullptr) {
        std::fputs("the compositor offers no virtual pointer\n", stderr);
        return 1;
    }
    // The last nullptr holds the place of the new object's id, which libwayland fills in itself.
    wl_proxy* pointer = wl_proxy_marshal_constructor(globals.manager, CreateVirtualPointer, &pointerInterface,
                                                     globals.seat, nullptr);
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
        // Width and height are the range x and y are measured in: with 640 and 480, x 320 and y
        // 240 point at the middle.
        wl_proxy_marshal(pointer, MotionAbsolute, Now(), x, y, width, height);
        wl_proxy_marshal(pointer, Frame);
        wl_display_flush(display);
        std::this_thread::sleep_for(Between);
        // With the sleep after the move, a click takes at least 90 ms: 30 to settle, 30 held down
        // and 30 after the release.
        for (const std::uint32_t state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
            wl_proxy_marshal(pointer, Button, Now(), LeftButton, state);
            wl_proxy_marshal(pointer, Frame);
            wl_display_flush(display);
            std::this_thread::sleep_for(Between);
        }
        wl_display_roundtrip(display);
    }
    wl_display_disconnect(display);
    return 0;
}
