#include "number_format_local.h"

#include "call_log.h"

namespace excel_standin {
namespace {

// XlApplicationInternational indexes.
constexpr long kDecimalSeparator = 3;
constexpr long kThousandsSeparator = 4;
constexpr long kGeneralFormatName = 26;

std::wstring International(const ApplicationModel& app, long index, const wchar_t* english) {
    const auto it = app.international.find(index);
    if (it == app.international.end() || it->second.kind != CellValue::Kind::Text) return english;
    return it->second.text;
}

// Swaps the two separators outside quoted literals and escapes. Separators
// longer than one character are not swapped.
std::wstring SwapSeparators(std::wstring_view format, const std::wstring& decimal_from, const std::wstring& decimal_to,
                            const std::wstring& thousands_from, const std::wstring& thousands_to) {
    const bool single = decimal_from.size() == 1 && decimal_to.size() == 1 && thousands_from.size() == 1 &&
                        thousands_to.size() == 1;
    std::wstring out;
    bool quoted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const wchar_t c = format[i];
        if (c == L'"') {
            quoted = !quoted;
        } else if (!quoted && c == L'\\' && i + 1 < format.size()) {
            out += c;
            out += format[++i];
            continue;
        } else if (!quoted && single && c == decimal_from[0]) {
            out += decimal_to;
            continue;
        } else if (!quoted && single && c == thousands_from[0]) {
            out += thousands_to;
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

std::wstring LocalNumberFormat(const ApplicationModel& app, std::wstring_view english) {
    if (SameName(english, L"General")) return International(app, kGeneralFormatName, L"General");
    return SwapSeparators(english, L".", International(app, kDecimalSeparator, L"."), L",",
                          International(app, kThousandsSeparator, L","));
}

std::wstring EnglishNumberFormat(const ApplicationModel& app, std::wstring_view local) {
    if (SameName(local, International(app, kGeneralFormatName, L"General"))) return L"General";
    return SwapSeparators(local, International(app, kDecimalSeparator, L"."), L".",
                          International(app, kThousandsSeparator, L","), L",");
}

}  // namespace excel_standin
