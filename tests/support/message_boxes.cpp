#include "message_boxes.h"

#include <windows.h>

#include <cstring>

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

int WINAPI RecordBox(HWND, LPCWSTR text, LPCWSTR caption, UINT) {
    try {
        MessageBoxesSeen().push_back({caption ? caption : L"", text ? text : L""});
    } catch (...) {
        // Out of memory: the box goes unrecorded, and the test's count shows it.
    }
    return IDOK;
}

// The module's import address slot of dll!function, or null.
void** ImportSlot(HMODULE module, const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress) return nullptr;
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
         ++entry) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0 || !entry->OriginalFirstThunk)
            continue;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

bool WriteSlot(void** slot, void* value) {
    DWORD was = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was)) return false;
    *slot = value;
    VirtualProtect(slot, sizeof *slot, was, &was);
    return true;
}

}  // namespace

DllMessageBoxRecorder::DllMessageBoxRecorder() {
    HMODULE dll = GetModuleHandleW(L"sheetlnk.dll");
    void** slot = dll ? ImportSlot(dll, "user32.dll", "MessageBoxW") : nullptr;
    if (!slot) return;
    void* original = *slot;
    if (WriteSlot(slot, reinterpret_cast<void*>(&RecordBox))) {
        slot_ = slot;
        original_ = original;
    }
}

DllMessageBoxRecorder::~DllMessageBoxRecorder() {
    if (slot_) WriteSlot(slot_, original_);
}

void InstallMessageBoxCloser() {
    if (!g_hook) g_hook = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
}

std::vector<MessageBoxSeen>& MessageBoxesSeen() {
    static std::vector<MessageBoxSeen> seen;
    return seen;
}

}  // namespace testing_host
