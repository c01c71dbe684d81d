/* A plain Windows loop, the yardstick for the game's frames under Wine: one 640x480 window that
 * draws a new frame with GDI at each tick of the display's refresh, woken by a high-resolution
 * waitable timer, as the game's frame loop is. Under Wine every frame of a Windows program goes
 * through Wine's server and several processes, which a busy machine holds back where it would
 * not hold back a Linux program; this loop shows how many ticks the machine lets such a program
 * keep at all. Esc or closing the window ends it. */
#include <windows.h>

#include <stdint.h>

enum { Width = 640, Height = 480 };

/* CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, from Windows 10 1803 on; MinGW-w64 10's headers lack it. */
#define HIGH_RESOLUTION_TIMER 0x2

static const wchar_t Caption[] = L"Cyklobuch: GDI loop peer";

static uint32_t *pixels;
static HBITMAP frame;
static int frameNumber;

/* The game's sky over a chequer that moves down a row a frame, so that every frame differs
 * from the one before, and its rows are told from an empty window's as the game's are. */
static void Draw(void)
{
    enum { SkyRows = 120, Square = 32 };
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const int square = x / Square + (y + frameNumber) / Square;
            pixels[y * Width + x] = y < SkyRows ? 0x45bdf1u : square % 2 ? 0x4a7a32u : 0x8c8c8cu;
        }
    }
    ++frameNumber;
}

static void Show(HWND window)
{
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, frame);
    BitBlt(screen, 0, 0, Width, Height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(window, screen);
}

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            DestroyWindow(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        Show(window);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

static HWND MakeWindow(HINSTANCE instance)
{
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    windowClass.lpszClassName = L"GdiLoopPeer";
    RegisterClassW(&windowClass);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer = {0, 0, Width, Height};
    AdjustWindowRect(&outer, style, FALSE);
    return CreateWindowW(windowClass.lpszClassName, Caption, style | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                         outer.right - outer.left, outer.bottom - outer.top, NULL, NULL, instance, NULL);
}

static HBITMAP MakeFrame(void)
{
    BITMAPINFO info = {0};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = Width;
    info.bmiHeader.biHeight = -Height; /* top-down */
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(NULL, &info, DIB_RGB_COLORS, (void **)&pixels, NULL, 0);
}

static double RefreshRate(void)
{
    DEVMODEW mode = {0};
    mode.dmSize = sizeof(mode);
    if (EnumDisplaySettingsW(NULL, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
        return mode.dmDisplayFrequency;
    return 60.0;
}

/* Sets the timer for the next tick of a grid that starts at `start`, in the counter's units. */
static void SetForNextTick(HANDLE timer, LONGLONG start, LONGLONG period, LONGLONG perSecond)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const LONGLONG next = start + ((now.QuadPart - start) / period + 1) * period;
    LARGE_INTEGER due;
    /* Negative: from now, in 100 ns units. */
    due.QuadPart = -((next - now.QuadPart) * 10000000 / perSecond + 1);
    SetWaitableTimer(timer, &due, 0, NULL, NULL, FALSE);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    (void)show;
    frame = MakeFrame();
    HWND window = MakeWindow(instance);
    HANDLE timer = CreateWaitableTimerExW(NULL, NULL, HIGH_RESOLUTION_TIMER, TIMER_ALL_ACCESS);
    if (frame == NULL || window == NULL || timer == NULL)
        return 1;
    LARGE_INTEGER perSecond, start;
    QueryPerformanceFrequency(&perSecond);
    QueryPerformanceCounter(&start);
    const LONGLONG period = (LONGLONG)(perSecond.QuadPart / RefreshRate());
    SetForNextTick(timer, start.QuadPart, period, perSecond.QuadPart);
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &timer, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) {
            Draw();
            Show(window);
            SetForNextTick(timer, start.QuadPart, period, perSecond.QuadPart);
            continue;
        }
        MSG message;
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return (int)message.wParam;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}
