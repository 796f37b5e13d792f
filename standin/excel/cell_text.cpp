#include "cell_text.h"

#include <cmath>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "platform/win.h"

namespace excel_standin {

bool SameAmPm(std::wstring_view text);

namespace {

// The format's sections split at unquoted semicolons.
std::vector<std::wstring> Sections(std::wstring_view format) {
    std::vector<std::wstring> sections(1);
    bool quoted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const wchar_t c = format[i];
        if (c == L'"') quoted = !quoted;
        if (c == L'\\' && i + 1 < format.size()) {
            sections.back() += c;
            sections.back() += format[++i];
            continue;
        }
        if (c == L';' && !quoted) {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// The format with quoted text, escapes and [..] blocks removed, lower-cased.
std::wstring Bare(std::wstring_view format) {
    std::wstring bare;
    bool quoted = false, bracket = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const wchar_t c = format[i];
        if (c == L'"') { quoted = !quoted; continue; }
        if (quoted) continue;
        if (c == L'\\') { ++i; continue; }
        if (c == L'[') { bracket = true; continue; }
        if (c == L']') { bracket = false; continue; }
        if (bracket) continue;
        bare += static_cast<wchar_t>(std::towlower(c));
    }
    return bare;
}

std::wstring Trimmed(std::wstring text) {
    if (text.find(L'.') != std::wstring::npos) {
        while (!text.empty() && text.back() == L'0') text.pop_back();
        if (!text.empty() && text.back() == L'.') text.pop_back();
    }
    return text;
}

std::wstring WithThousands(std::wstring digits) {
    std::wstring result;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        result += digits[i];
        const std::size_t left = n - 1 - i;
        if (left > 0 && left % 3 == 0) result += L',';
    }
    return result;
}

std::wstring Fraction(double value) {
    const double whole = std::floor(value);
    const double part = value - whole;
    long best_n = 0, best_d = 1;
    double best_error = part;
    for (long d = 1; d <= 9; ++d) {
        const long n = std::lround(part * d);
        const double error = std::fabs(part - static_cast<double>(n) / d);
        if (error < best_error - 1e-12) {
            best_error = error;
            best_n = n;
            best_d = d;
        }
    }
    const long numerator = static_cast<long>(whole) * best_d + best_n;
    return std::to_wstring(numerator) + L"/" + std::to_wstring(best_d);
}

std::wstring DateText(double serial, std::wstring_view format) {
    SYSTEMTIME t{};
    if (!VariantTimeToSystemTime(serial, &t)) return GeneralNumberText(serial);
    static const wchar_t* const kMonths[] = {L"January", L"February", L"March", L"April", L"May", L"June", L"July",
                                             L"August", L"September", L"October", L"November", L"December"};
    static const wchar_t* const kDays[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday",
                                           L"Thursday", L"Friday", L"Saturday"};
    const std::wstring bare_all = Bare(format);
    const bool twelve_hour = bare_all.find(L"am/pm") != std::wstring::npos;
    std::wstring out;
    bool after_hour = false;
    auto two = [](int v) {
        wchar_t b[8];
        std::swprintf(b, std::size(b), L"%02d", v);
        return std::wstring(b);
    };
    for (std::size_t i = 0; i < format.size();) {
        const wchar_t c = static_cast<wchar_t>(std::towlower(format[i]));
        std::size_t run = 1;
        while (i + run < format.size() && std::towlower(format[i + run]) == c) ++run;
        if (format[i] == L'"') {
            const std::size_t end = format.find(L'"', i + 1);
            out += format.substr(i + 1, (end == std::wstring_view::npos ? format.size() : end) - i - 1);
            i = end == std::wstring_view::npos ? format.size() : end + 1;
            continue;
        }
        if (format[i] == L'\\' && i + 1 < format.size()) {
            out += format[i + 1];
            i += 2;
            continue;
        }
        if (c == L'a' && SameAmPm(format.substr(i))) {
            out += t.wHour < 12 ? L"AM" : L"PM";
            i += 5;
            continue;
        }
        switch (c) {
            case L'y': out += run >= 4 ? std::to_wstring(t.wYear) : two(t.wYear % 100); break;
            case L'd':
                if (run >= 4) out += kDays[t.wDayOfWeek];
                else if (run == 3) out += std::wstring(kDays[t.wDayOfWeek]).substr(0, 3);
                else out += run == 2 ? two(t.wDay) : std::to_wstring(t.wDay);
                break;
            case L'm':
                if (after_hour && run <= 2) {
                    out += run == 2 ? two(t.wMinute) : std::to_wstring(t.wMinute);
                } else if (run >= 4) {
                    out += kMonths[t.wMonth - 1];
                } else if (run == 3) {
                    out += std::wstring(kMonths[t.wMonth - 1]).substr(0, 3);
                } else {
                    out += run == 2 ? two(t.wMonth) : std::to_wstring(t.wMonth);
                }
                break;
            case L'h': {
                int hour = t.wHour;
                if (twelve_hour) hour = hour % 12 == 0 ? 12 : hour % 12;
                out += run >= 2 ? two(hour) : std::to_wstring(hour);
                after_hour = true;
                i += run;
                continue;
            }
            case L's': out += run >= 2 ? two(t.wSecond) : std::to_wstring(t.wSecond); break;
            default: out.append(run, format[i]); break;
        }
        if (c != L'm' && c != L':' && c != L' ') after_hour = false;
        i += run;
    }
    return out;
}

std::wstring NumberText(double value, std::wstring_view section) {
    if (Bare(section) == L"general" || Bare(section) == L"@" || section.empty()) return GeneralNumberText(value);
    if (section.find(L"0/0") != std::wstring_view::npos || section.find(L"?/?") != std::wstring_view::npos) {
        return Fraction(value);
    }
    // Split into literal prefix, the number pattern and literal suffix.
    std::wstring prefix, suffix, pattern;
    bool in_pattern = false, done = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const wchar_t c = section[i];
        std::wstring literal;
        if (c == L'"') {
            const std::size_t end = section.find(L'"', i + 1);
            literal = std::wstring(section.substr(i + 1, (end == std::wstring_view::npos ? section.size() : end) - i - 1));
            i = end == std::wstring_view::npos ? section.size() : end;
        } else if (c == L'\\' && i + 1 < section.size()) {
            literal = section[++i];
        } else if (c == L'[') {
            const std::size_t end = section.find(L']', i);
            const std::wstring_view block = section.substr(i + 1, (end == std::wstring_view::npos ? section.size() : end) - i - 1);
            if (!block.empty() && block.front() == L'$') {
                const std::size_t dash = block.find(L'-');
                literal = std::wstring(block.substr(1, dash == std::wstring_view::npos ? std::wstring_view::npos : dash - 1));
            }
            i = end == std::wstring_view::npos ? section.size() : end;
        } else if (c == L'_' || c == L'*') {
            ++i;  // padding: not shown
            continue;
        } else if (!done && (c == L'0' || c == L'#' || c == L'?' || ((c == L'.' || c == L',') && in_pattern) ||
                             (in_pattern && (c == L'E' || c == L'e')) ||
                             (in_pattern && (c == L'+' || c == L'-') && !pattern.empty() &&
                              (pattern.back() == L'E' || pattern.back() == L'e')))) {
            in_pattern = true;
            pattern += c;
            continue;
        } else if (c == L'%') {
            literal = L"%";
        } else {
            literal = c;
        }
        if (in_pattern) done = true;
        (in_pattern ? suffix : prefix) += literal;
    }
    if (section.find(L'%') != std::wstring_view::npos) value *= 100.0;

    const std::size_t e = pattern.find_first_of(L"Ee");
    const std::wstring mantissa = pattern.substr(0, e);
    const std::size_t point = mantissa.find(L'.');
    const std::wstring int_part = mantissa.substr(0, point);
    int decimals = 0;
    if (point != std::wstring::npos) {
        for (std::size_t i = point + 1; i < mantissa.size(); ++i) decimals += mantissa[i] == L'0' || mantissa[i] == L'#';
    }
    const bool thousands = int_part.find(L',') != std::wstring::npos;
    const bool negative = value < 0;
    value = std::fabs(value);
    wchar_t buffer[400];
    std::wstring body;
    if (e != std::wstring::npos) {
        int int_digits = 0;
        for (wchar_t c : int_part) int_digits += c == L'0' || c == L'#';
        const int step = int_digits > 1 && int_part.find(L'#') != std::wstring::npos ? int_digits : 1;
        int exponent = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(value)));
        exponent = static_cast<int>(std::floor(static_cast<double>(exponent) / step)) * step;
        double scaled = value / std::pow(10.0, exponent);
        std::swprintf(buffer, std::size(buffer), L"%.*f", decimals, scaled);
        body = buffer;
        const std::wstring exp_pattern = pattern.substr(e + 1);
        int exp_digits = 0;
        for (wchar_t c : exp_pattern) exp_digits += c == L'0';
        std::swprintf(buffer, std::size(buffer), L"%0*d", exp_digits < 1 ? 1 : exp_digits, std::abs(exponent));
        body += std::wstring(L"E") + (exponent < 0 ? L"-" : (exp_pattern.find(L'+') != std::wstring::npos ? L"+" : L"")) + buffer;
    } else {
        std::swprintf(buffer, std::size(buffer), L"%.*f", decimals, value);
        body = buffer;
        const std::size_t dot = body.find(L'.');
        std::wstring digits = body.substr(0, dot);
        std::wstring fraction = dot == std::wstring::npos ? L"" : body.substr(dot);
        if (int_part.find(L'0') == std::wstring::npos && digits == L"0") digits.clear();
        if (thousands) digits = WithThousands(digits);
        if (point != std::wstring::npos && decimals == 0) fraction = L".";
        body = digits + fraction;
    }
    if (negative && body.find_first_not_of(L"0.,E+") != std::wstring::npos) body = L"-" + body;
    return prefix + body + suffix;
}

}  // namespace

std::wstring GeneralNumberText(double value) {
    if (value == 0) return L"0";
    wchar_t buffer[64];
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e11 || magnitude < 1e-9) {
        std::swprintf(buffer, std::size(buffer), L"%.5E", value);
        std::wstring text = buffer;
        const std::size_t e = text.find(L'E');
        std::wstring mantissa = Trimmed(text.substr(0, e));
        std::wstring exponent = text.substr(e + 1);  // sign and digits
        const wchar_t sign = exponent[0];
        std::wstring digits = exponent.substr(1);
        while (digits.size() > 2 && digits[0] == L'0') digits.erase(0, 1);
        return mantissa + L"E" + sign + digits;
    }
    if (value == std::floor(value)) {
        std::swprintf(buffer, std::size(buffer), L"%.0f", value);
        return buffer;
    }
    const int int_digits = magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 1;
    int decimals = 10 - int_digits;
    if (decimals < 0) decimals = 0;
    std::swprintf(buffer, std::size(buffer), L"%.*f", decimals, value);
    return Trimmed(buffer);
}

bool SameAmPm(std::wstring_view text) {
    if (text.size() < 5) return false;
    std::wstring lower;
    for (std::size_t i = 0; i < 5; ++i) lower += static_cast<wchar_t>(std::towlower(text[i]));
    return lower == L"am/pm";
}

bool IsDateFormat(std::wstring_view number_format) {
    const std::wstring bare = Bare(Sections(number_format).front());
    if (bare == L"general" || bare.find_first_of(L"0#?") != std::wstring::npos) return false;
    return bare.find_first_of(L"dmyhs") != std::wstring::npos;
}

bool IsCurrencyFormat(std::wstring_view number_format) {
    const std::wstring first = Sections(number_format).front();
    return first.find(L'$') != std::wstring::npos && !IsDateFormat(number_format);
}

std::wstring DisplayText(const CellValue& value, std::wstring_view number_format) {
    switch (value.kind) {
        case CellValue::Kind::Empty: return L"";
        case CellValue::Kind::Text: return value.text;
        case CellValue::Kind::Bool: return value.boolean ? L"TRUE" : L"FALSE";
        case CellValue::Kind::Error: return ErrorText(value.error);
        case CellValue::Kind::Number: break;
    }
    const std::vector<std::wstring> sections = Sections(number_format);
    if (IsDateFormat(number_format)) return DateText(value.number, sections.front());
    if (value.number < 0 && sections.size() > 1) return NumberText(-value.number, sections[1]);
    return NumberText(value.number, sections.front());
}

}  // namespace excel_standin
