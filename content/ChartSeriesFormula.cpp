#include "ChartSeriesFormula.h"

namespace {

constexpr std::size_t kNone = std::wstring_view::npos;

// The position of the quote that closes the quoted part opening at `open`; a
// doubled quote stands for itself. kNone when it is not closed.
std::size_t QuoteEnd(std::wstring_view text, std::size_t open) {
    const wchar_t quote = text[open];
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] != quote) continue;
        if (i + 1 < text.size() && text[i + 1] == quote) {
            ++i;
            continue;
        }
        return i;
    }
    return kNone;
}

// Splits text at its top-level commas up to the first unmatched ")" (or the
// end when `until_close` is false). False when quotes or brackets do not match.
bool SplitTopLevel(std::wstring_view text, bool until_close, std::vector<std::wstring_view>& parts) {
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\'' || c == L'"') {
            i = QuoteEnd(text, i);
            if (i == kNone) return false;
        } else if (c == L'(' || c == L'{') {
            ++depth;
        } else if (c == L')' || c == L'}') {
            if (depth == 0) {
                if (!until_close || c != L')') return false;
                parts.push_back(text.substr(start, i - start));
                return true;
            }
            --depth;
        } else if (c == L',' && depth == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (until_close || depth != 0) return false;
    parts.push_back(text.substr(start));
    return true;
}

// One area of a reference without its sheet: the text after the "!" that
// ends the sheet name. Empty when the area names no sheet (not a reference).
std::wstring_view AreaWithoutSheet(std::wstring_view area) {
    if (area.empty() || area.front() == L'{' || area.front() == L'"') return {};
    std::size_t bang = kNone;
    for (std::size_t i = 0; i < area.size(); ++i) {
        if (area[i] == L'\'') {
            i = QuoteEnd(area, i);
            if (i == kNone) return {};
        } else if (area[i] == L'!') {
            bang = i;
        }
    }
    return bang == kNone ? std::wstring_view() : area.substr(bang + 1);
}

}  // namespace

std::vector<std::wstring_view> XL__series_formula_arguments(std::wstring_view formula) {
    std::vector<std::wstring_view> arguments;
    // The argument list opens at the first "(": the function name holds none.
    const std::size_t open = formula.find(L'(');
    if (open == kNone || !SplitTopLevel(formula.substr(open + 1), true, arguments)) return {};
    return arguments;
}

std::wstring XL__series_argument_range_text(std::wstring_view argument) {
    std::vector<std::wstring_view> areas;
    if (argument.size() >= 2 && argument.front() == L'(' && argument.back() == L')') {
        if (!SplitTopLevel(argument.substr(1, argument.size() - 2), false, areas)) return {};
    } else {
        areas.push_back(argument);
    }
    std::wstring text;
    for (const std::wstring_view area : areas) {
        const std::wstring_view reference = AreaWithoutSheet(area);
        if (reference.empty()) return {};
        if (!text.empty()) text += L',';
        text += reference;
    }
    return text;
}
