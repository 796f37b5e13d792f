// excel_server.exe: the stand-in Excel in a process of its own, as COM
// starts a LocalServer32 (with "-Embedding"). It serves both classes, owns
// Excel's main window ("XLMAIN", closed by Application.Quit), and ends by
// itself once no client holds any of its objects, as Excel started for
// automation does: every live object of the stand-in holds a lock on its
// module (the count COM's CoAddRefServerProcess keeps for a server), and
// with the count back at the class objects' own the server ends, unless
// it is visible or under the user's control (Application.UserControl) and
// was not told to Quit.
#include "platform/win.h"

#include <exception>

#include "child_process.h"
#include "excel_standin.h"

namespace {

// Polling period of the "anyone still holding us?" check.
constexpr UINT kCheckMs = 50;
// A server that COM started but nobody uses goes after this long.
constexpr DWORD kUnusedLifetimeMs = 60000;

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND CreateMainWindow(HINSTANCE instance) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = MainWindowProc;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"XLMAIN";
    if (!RegisterClassW(&window_class)) return nullptr;
    return CreateWindowExW(0, L"XLMAIN", L"Microsoft Excel", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640,
                           480, nullptr, nullptr, instance, nullptr);
}

int Serve(HINSTANCE instance) {
    excel_standin::Server server;
    excel_standin::ApplicationModel& app = server.Excel();
    if (HWND window = CreateMainWindow(instance)) {
        app.hwnd = static_cast<long>(reinterpret_cast<INT_PTR>(window));
        app.window_process_id = GetCurrentProcessId();
    }
    // The class objects that COM holds are alive from here on; anything
    // beyond them is an object some client holds.
    const long idle = excel_standin::LiveObjects();
    const DWORD started = GetTickCount();
    bool used = false;
    SetTimer(nullptr, 0, kCheckMs, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == nullptr) {
            const long live = excel_standin::LiveObjects();
            if (live > idle) used = true;
            // As Excel does: with no client left it ends, unless the user has
            // it (visible or under user control) and it was not told to Quit.
            const bool users = (app.visible || app.user_control) && !app.quit;
            if ((used && live <= idle && !users) || (!used && GetTickCount() - started > kUnusedLifetimeMs)) break;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (app.hwnd && IsWindow(reinterpret_cast<HWND>(static_cast<INT_PTR>(app.hwnd))))
        DestroyWindow(reinterpret_cast<HWND>(static_cast<INT_PTR>(app.hwnd)));
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // First thing: the test that had COM start this server sees it ran.
    excel_standin::SetStartMark(excel_standin::kServerStartMark);
    if (FAILED(OleInitialize(nullptr))) return 1;
    int code = 2;
    try {
        code = Serve(instance);
    } catch (const std::exception&) {
        code = 3;
    }
    OleUninitialize();
    return code;
}
