#include "NumberFormats.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "shared/HostMemory.h"
#include "platform/dispatch_call.h"

namespace {

constexpr DISPID kInternational = 0x16a;

// XlApplicationInternational indexes.
enum InternationalIndex : int {
    xlDecimalSeparator = 3,
    xlThousandsSeparator = 4,
    xlDateSeparator = 17,
    xlTimeSeparator = 18,
    xlYearCode = 19,
    xlMonthCode = 20,
    xlDayCode = 21,
    xlHourCode = 22,
    xlMinuteCode = 23,
    xlSecondCode = 24,
    xlCurrencyCode = 25,
    xlGeneralFormatName = 26,
    xlDateOrder = 32,
};

enum DateOrder : int { kMonthDayYear = 0, kDayMonthYear = 1, kYearMonthDay = 2 };

constexpr std::wstring_view kZeros = L"000000000000000";

// Application.International read by late binding.
class International {
public:
    explicit International(IDispatch* application) : application_(application) {}

    // A text setting, up to its first NUL.
    std::wstring Text(InternationalIndex index) const {
        const platform::Bstr value = Read(index).as_bstr();
        const std::wstring_view text = value.view();
        return std::wstring(text.substr(0, text.find(L'\0')));
    }
    int Number(InternationalIndex index) const { return static_cast<int>(Read(index).as_long()); }

private:
    platform::Variant Read(InternationalIndex index) const {
        return platform::Get(application_, kInternational, static_cast<int>(index));
    }
    IDispatch* application_;
};

// A text written into a fixed block, terminated after every append; what does
// not fit is cut off.
class BoundedText {
public:
    BoundedText(wchar_t* block, std::size_t capacity) : block_(block), room_(capacity - 1) { block_[0] = L'\0'; }

    BoundedText& operator<<(std::wstring_view part) {
        for (const wchar_t c : part) {
            if (length_ == room_) break;
            block_[length_++] = c;
        }
        block_[length_] = L'\0';
        return *this;
    }

private:
    wchar_t* block_;
    std::size_t room_;
    std::size_t length_ = 0;
};

bool IsDateOrTime(int code) {
    switch (code) {
        case XL_number_format_dd_mmm_yy:
        case XL_number_format_dd_mmm:
        case XL_number_format_mmm_yy:
        case XL_number_format_short_date:
        case XL_number_format_hh_mm_ss:
        case XL_number_format_yy_mm_dd:
        case XL_number_format_dd_mm_yy_dotted:
        case XL_number_format_hh_mm:
        case XL_number_format_yyyy_mm_dd: return true;
        default: return false;
    }
}

// A text that must show as it is, between double quotes: a currency symbol
// may hold letters Excel reads as codes (d, m, y, h, s, e, b, g...). The
// empty text needs none.
std::wstring QuotedLiteral(const std::wstring& text) {
    if (text.empty()) return text;
    return L"\"" + text + L"\"";
}

// The end of a bracketed part ([Red], [$-409], [$Fr.-807], [>=1.5]) that opens at
// pos, one past its "]"; npos when it has none.
std::size_t BracketEnd(std::wstring_view format, std::size_t pos) {
    const std::size_t close = format.find(L']', pos + 1);
    return close == std::wstring_view::npos ? close : close + 1;
}

// The end of a quoted literal that opens at pos, one past its closing quote.
std::size_t QuoteEnd(std::wstring_view format, std::size_t pos) {
    const std::size_t close = format.find(L'"', pos + 1);
    return close == std::wstring_view::npos ? format.size() : close + 1;
}

// Whether a format text shows the currency symbol: quoted (as the builder
// puts it), bare, or as the symbol of a [$symbol-locale] part. A bracketed
// part holds no symbol otherwise: [$-409] is a locale tag.
bool ShowsCurrency(std::wstring_view format, std::wstring_view currency) {
    if (currency.empty()) return false;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] == L'"') {
            const std::size_t end = QuoteEnd(format, i);
            if (format.substr(i, end - i).find(currency) != std::wstring_view::npos) return true;
            i = end;
        } else if (format[i] == L'[' && BracketEnd(format, i) != std::wstring_view::npos) {
            const std::size_t end = BracketEnd(format, i);
            const std::wstring_view part = format.substr(i + 1, end - i - 2);
            if (!part.empty() && part.front() == L'$') {
                std::wstring_view symbol = part.substr(1);
                symbol = symbol.substr(0, symbol.find(L'-'));
                if (symbol.find(currency) != std::wstring_view::npos) return true;
            }
            i = end;
        } else {
            if (format.substr(i, currency.size()) == currency) return true;
            ++i;
        }
    }
    return false;
}

// The first decimal separator among a format text's codes: not inside a
// quoted literal or a bracketed part, and not among the characters of a
// bare currency symbol ("Fr. #,##0.00" with a decimal point).
std::size_t FindDecimalSeparator(std::wstring_view format, std::wstring_view separator,
                                 std::wstring_view currency) {
    if (separator.empty()) return std::wstring_view::npos;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] == L'"') {
            i = QuoteEnd(format, i);
        } else if (format[i] == L'[' && BracketEnd(format, i) != std::wstring_view::npos) {
            i = BracketEnd(format, i);
        } else if (!currency.empty() && format.substr(i, currency.size()) == currency) {
            i += currency.size();
        } else if (format.substr(i, separator.size()) == separator) {
            return i;
        } else {
            ++i;
        }
    }
    return std::wstring_view::npos;
}

struct DateTimeLetters {
    std::wstring d, m, y, h, n, s;
};

}  // namespace

namespace {

// Step 1: the block, in *out before anything else can fail.
wchar_t* AllocateNumberFormatBlock(wchar_t** out) {
    auto* block = static_cast<wchar_t*>(g_hostAlloc(kNumberFormatBlockBytes));
    *out = block;
    if (!block) throw std::bad_alloc();
    return block;
}

void WriteNumberFormat(IDispatch* application, int code, int digits, wchar_t* block);

}  // namespace

void XL__build_number_format_for(IDispatch* application, int code, int digits, wchar_t** out) {
    WriteNumberFormat(application, code, digits, AllocateNumberFormatBlock(out));
}

namespace {

void WriteNumberFormat(IDispatch* application, int code, int digits, wchar_t* block) {
    BoundedText text(block, kNumberFormatBlockChars);

    const International intl(application);
    const std::wstring dec = intl.Text(xlDecimalSeparator);
    const std::wstring thou = intl.Text(xlThousandsSeparator);
    // The count is taken as unsigned: a negative count gives all 15 zeros.
    const std::wstring_view zeros = kZeros.substr(0, std::min<std::size_t>(static_cast<unsigned>(digits), kZeros.size()));

    DateTimeLetters l;
    if (IsDateOrTime(code)) {
        l.d = intl.Text(xlDayCode);
        l.m = intl.Text(xlMonthCode);
        l.y = intl.Text(xlYearCode);
        l.h = intl.Text(xlHourCode);
        l.n = intl.Text(xlMinuteCode);
        l.s = intl.Text(xlSecondCode);
    }

    switch (code) {
        case XL_number_format_scientific: text << L"##0" << dec << zeros << L"E+0"; break;
        case XL_number_format_fixed: text << L"0" << dec << zeros; break;
        case XL_number_format_currency:
        case XL_number_format_currency_20:
        case XL_number_format_currency_21:
            text << QuotedLiteral(intl.Text(xlCurrencyCode)) << L"#" << thou << L"##0" << dec << L"00";
            break;
        case XL_number_format_thousands: text << L"#" << thou << L"##0" << dec << zeros; break;
        case XL_number_format_integer: text << L"0"; break;
        case XL_number_format_dd_mmm_yy: text << l.d << l.d << L"-" << l.m << l.m << l.m << L"-" << l.y << l.y; break;
        case XL_number_format_dd_mmm: text << l.d << l.d << L"-" << l.m << l.m << l.m; break;
        case XL_number_format_mmm_yy: text << l.m << l.m << l.m << L"-" << l.y << l.y; break;
        case XL_number_format_short_date: {
            const std::wstring sep = intl.Text(xlDateSeparator);
            switch (intl.Number(xlDateOrder)) {
                case kMonthDayYear: text << l.m << l.m << sep << l.d << l.d << sep << l.y << l.y; break;
                case kDayMonthYear: text << l.d << l.d << sep << l.m << l.m << sep << l.y << l.y; break;
                case kYearMonthDay: text << l.y << l.y << sep << l.m << l.m << sep << l.d << l.d; break;
                default: break;  // an order Excel does not report: the text stays empty
            }
            break;
        }
        case XL_number_format_hh_mm_ss:
        case XL_number_format_hh_mm: {
            const std::wstring sep = intl.Text(xlTimeSeparator);
            text << l.h << l.h << sep << l.n << l.n;
            if (code == XL_number_format_hh_mm_ss) text << sep << l.s << l.s;
            break;
        }
        case XL_number_format_percent: text << L"0" << dec << zeros << L"%"; break;
        case XL_number_format_yy_mm_dd: text << l.y << l.y << L"-" << l.m << l.m << L"-" << l.d << l.d; break;
        case XL_number_format_dd_mm_yy_dotted: text << l.d << l.d << L"." << l.m << l.m << L"." << l.y << l.y; break;
        case XL_number_format_fraction: text << L"0/0"; break;
        case XL_number_format_yyyy_mm_dd:
            text << l.y << l.y << l.y << l.y << L"-" << l.m << l.m << L"-" << l.d << l.d;
            break;
        default: text << intl.Text(xlGeneralFormatName); break;
    }
}

}  // namespace

void XL__parse_number_format_for(IDispatch* application, platform::Bstr text, int* code, int* digits) {
    *code = 0;
    *digits = 0;
    const std::wstring_view format = text.view().substr(0, text.view().find(L'\0'));
    const International intl(application);

    if (format == intl.Text(xlGeneralFormatName)) {
        *code = XL_number_format_general;
        return;
    }
    if (format.find(L'0') == std::wstring_view::npos) {
        *code = XL_number_format_without_zero;
        return;
    }
    *code = XL_number_format_fixed;
    const std::wstring currency = intl.Text(xlCurrencyCode);
    if (ShowsCurrency(format, currency)) *code = XL_number_format_currency;
    if (format.find(L"E+") != std::wstring_view::npos) *code = XL_number_format_scientific;

    const std::size_t separator = FindDecimalSeparator(format, intl.Text(xlDecimalSeparator), currency);
    if (separator == std::wstring_view::npos) return;
    // The separator is taken as one character long.
    const std::wstring_view after = format.substr(std::min(separator + 1, format.size()));
    *digits = static_cast<int>(std::min(after.find_first_not_of(L'0'), after.size()));
}

void XL__build_number_format(XLContext* ctx, int code, int digits, wchar_t** out) {
    wchar_t* block = AllocateNumberFormatBlock(out);
    if (!ctx || !ctx->workbook) platform::ThrowComError(E_POINTER);
    const platform::Dispatch application = XL__get_object(ctx->workbook.get(), xl::kApplication);
    WriteNumberFormat(application.get(), code, digits, block);
}

void XL__parse_number_format(XLContext* ctx, platform::Bstr text, int* code, int* digits) {
    if (!ctx || !ctx->workbook) platform::ThrowComError(E_POINTER);
    const platform::Dispatch application = XL__get_object(ctx->workbook.get(), xl::kApplication);
    XL__parse_number_format_for(application.get(), std::move(text), code, digits);
}
