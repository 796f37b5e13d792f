// The texts an entry writes to the debugger (OutputDebugString), seen by a
// vectored exception handler while one of these objects lives.
#pragma once
#include "platform/win.h"

#include <string>
#include <vector>

namespace sheet_tests {

class DebugTraces {
public:
    DebugTraces() : handler_(AddVectoredExceptionHandler(1, &Seen)) { Texts().clear(); }
    ~DebugTraces() { RemoveVectoredExceptionHandler(handler_); }
    DebugTraces(const DebugTraces&) = delete;
    DebugTraces& operator=(const DebugTraces&) = delete;

    // The texts written so far, each once (a wide text may come again in its
    // narrow form, which is then not counted twice).
    std::vector<std::string> texts() const { return Texts(); }

private:
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }
    static LONG CALLBACK Seen(EXCEPTION_POINTERS* info) {
        constexpr DWORD kPrint = 0x40010006;      // DBG_PRINTEXCEPTION_C
        constexpr DWORD kPrintWide = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C
        static bool last_was_wide = false;
        const EXCEPTION_RECORD* record = info->ExceptionRecord;
        if (record->NumberParameters < 2 || !record->ExceptionInformation[1]) return EXCEPTION_CONTINUE_SEARCH;
        if (record->ExceptionCode == kPrintWide) {
            const auto* wide = reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]);
            std::string text;
            for (; *wide; ++wide) text += static_cast<char>(*wide);
            Texts().push_back(text);
            last_was_wide = true;
        } else if (record->ExceptionCode == kPrint) {
            const std::string text(reinterpret_cast<const char*>(record->ExceptionInformation[1]));
            if (!(last_was_wide && !Texts().empty() && Texts().back() == text)) Texts().push_back(text);
            last_was_wide = false;
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }
    PVOID handler_;
};

}  // namespace sheet_tests
