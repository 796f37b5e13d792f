#include "message_boxes.h"

#include <windows.h>

namespace testing_host {
namespace {

HHOOK g_hook = nullptr;
// A box may be activated more than once before it closes, also while it is
// being destroyed: it is marked when recorded. (A window property, since window
// handles are reused; the window's properties go with it, so the mark is left
// in place until then.)
constexpr wchar_t kSeenMark[] = L"sheetlnk.test.box.seen";

std::wstring WindowText(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

BOOL CALLBACK FindStaticText(HWND child, LPARAM out) {
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (lstrcmpiW(cls, L"Static") == 0) {
        std::wstring text = WindowText(child);
        if (!text.empty()) {
            *reinterpret_cast<std::wstring*>(out) = text;
            return FALSE;
        }
    }
    return TRUE;
}

LRESULT CALLBACK CbtHook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wparam);
        wchar_t cls[16] = {};
        GetClassNameW(box, cls, 16);
        if (lstrcmpW(cls, L"#32770") == 0 && !GetPropW(box, kSeenMark)) {
            MessageBoxSeen seen{WindowText(box), {}};
            EnumChildWindows(box, FindStaticText, reinterpret_cast<LPARAM>(&seen.text));
            // A box already torn down (its caption and text gone, and with
            // them its mark) can be activated once more on its way out.
            if (!seen.caption.empty() || !seen.text.empty()) {
                SetPropW(box, kSeenMark, reinterpret_cast<HANDLE>(1));
                MessageBoxesSeen().push_back(seen);
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            }
        }
    }
    return CallNextHookEx(g_hook, code, wparam, lparam);
}

}  // namespace

void InstallMessageBoxCloser() {
    if (!g_hook) g_hook = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
}

std::vector<MessageBoxSeen>& MessageBoxesSeen() {
    static std::vector<MessageBoxSeen> seen;
    return seen;
}

}  // namespace testing_host
