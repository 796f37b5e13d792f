// Excel's main window for the tests: a top-level window of class "XLMAIN".
// The command line names two events: the second is signalled first thing
// (the program has started), the first once the window exists. It then runs
// until the window is closed or the process is terminated.
#include <windows.h>

#include <cwchar>

namespace {

void Signal(const wchar_t* name) {
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    if (event) {
        SetEvent(event);
        CloseHandle(event);
    }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
    wchar_t ready[128] = {};
    wchar_t started[128] = {};
    if (command_line) swscanf(command_line, L"%127ls %127ls", ready, started);
    if (*started) Signal(started);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"XLMAIN";
    if (!RegisterClassW(&window_class)) return 1;
    HWND window = CreateWindowExW(0, L"XLMAIN", L"Microsoft Excel", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  640, 480, nullptr, nullptr, instance, nullptr);
    if (!window) return 2;
    if (*ready) Signal(ready);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
