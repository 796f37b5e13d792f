// Interface 7, slot 19: the screen size of a cell's displayed text, measured
// with GDI in the cell's font face and size.
#include <string>

#include "CellAccess.h"
#include "CellText.h"
#include "SPRDCell.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"

using platform::Bstr;
using platform::Dispatch;

namespace {

constexpr int kPointsPerInch = 72;

// A GDI failure, with the system's reason where it gave one.
[[noreturn]] void RaiseGdiFailure() {
    const DWORD error = GetLastError();
    platform::ThrowComError(error ? HRESULT_FROM_WIN32(error) : E_FAIL);
}

class ScreenDc {
public:
    ScreenDc() : dc_(GetDC(nullptr)) {
        if (!dc_) RaiseGdiFailure();
    }
    ~ScreenDc() { ReleaseDC(nullptr, dc_); }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

class Font {
public:
    Font(int height, const wchar_t* face)
        : font_(CreateFontW(height, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face)) {
        if (!font_) RaiseGdiFailure();
    }
    ~Font() { DeleteObject(font_); }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    HFONT get() const { return font_; }

private:
    HFONT font_;
};

// A font selected into a device context until the scope ends.
class SelectedFont {
public:
    SelectedFont(HDC dc, HFONT font) : dc_(dc), previous_(SelectObject(dc, font)) {}
    ~SelectedFont() { SelectObject(dc_, previous_); }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

SIZE MeasureText(const Bstr& face, int points, const Bstr& text) {
    const ScreenDc dc;
    const int height = -MulDiv(points, GetDeviceCaps(dc.get(), LOGPIXELSY), kPointsPerInch);
    const Font font(height, face.get());
    const SelectedFont selected(dc.get(), font.get());
    SIZE size{};
    if (!GetTextExtentPoint32W(dc.get(), text.get() ? text.get() : L"", static_cast<int>(text.length()), &size))
        RaiseGdiFailure();
    return size;
}

}  // namespace

int XL_ask_cell_text_extent(XLContext* ctx, int row, int col, int sheet, int* width, int* height) {
    return XL_ENTRY(XL_FILE_TAG(SPRDCell), 0) {
        const Dispatch cell = XL__sheet_cell(XL__numbered_sheet(ctx, sheet).get(), row, col);
        const Bstr face = XL__value_to_bstr(platform::Get(XL__get_object(cell.get(), xl::kFont).get(), xl::kName));
        const Bstr text = XL__value_to_bstr(platform::Get(cell.get(), xl::kText));
        const int points = static_cast<int>(
            platform::Get(XL__get_object(cell.get(), xl::kFont).get(), xl::kSize).converted(VT_I4).lVal);
        const SIZE size = MeasureText(face, points, text);
        *width = size.cx;
        *height = size.cy;
        return 1;
    } XL_END_ENTRY;
}
