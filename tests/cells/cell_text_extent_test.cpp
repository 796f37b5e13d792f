// The screen size of a cell's displayed text (interface 7, slot 19).
#include <gtest/gtest.h>

#include <string>

#include "support/open_session.h"

using excel_standin::CellValue;
using testing_host::OpenSession;

namespace {

using AskTextExtent = int (*)(XLContext*, int, int, int, int*, int*);

// What GDI gives for a text in a face and size, measured as the host's screen would.
SIZE Expected(const wchar_t* face, int points, const std::wstring& text) {
    // Measures on the screen's device context, which the entry is expected to match. The old font
    // is selected back before DeleteObject, because a font still selected into a DC must not be
    // deleted.
    HDC dc = GetDC(nullptr);
    // The negative height asks GDI for a character height, so points convert through the screen's
    // pixels per inch. For example, 14 points at 96 pixels per inch gives -MulDiv(14, 96, 72) =
    // -19.
    HFONT font = CreateFontW(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             face);
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return size;
}

class CellTextExtent : public OpenSession {};

}  // namespace

TEST_F(CellTextExtent, MeasuresTheDisplayedTextInTheCellsFaceAndRoundedSize) {
    Sheet(2).Set(2, 2, CellValue::Number(1234.5));
    Sheet(2).At(2, 2).format.number_format = L"#,##0.00";
    Sheet(2).At(2, 2).format.font_name = L"Courier New";
    Sheet(2).At(2, 2).format.font_size = 14.5;  // rounds half to even: 14
    int width = -1, height = -1;
    // The arguments are row (1-based), column (0-based), then sheet. So (2, 1, 2) reaches
    // Sheets.Item(2) and Range.Item(2, 2), as the call list shows. A return of 1 means success.
    EXPECT_EQ(Entry<AskTextExtent>(7, 19)(ctx_, 2, 1, 2, &width, &height), 1);
    const SIZE expected = Expected(L"Courier New", 14, L"1,234.50");
    // A positive width shows that real text was measured, not two empty sizes.
    EXPECT_GT(expected.cx, 0);
    EXPECT_EQ(width, expected.cx);
    EXPECT_EQ(height, expected.cy);
    // Pins the order: the font name is read before the displayed text, and the size after it, each
    // through its own Range.Font get.
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.Sheets get()",
                           L"Sheets.Item get(VT_I4 2)",
                           L"Worksheet.Cells get()",
                           L"Range.Item get(VT_I4 2, VT_I4 2)",
                           L"Range.Font get()",
                           L"Font.Name get()",
                           L"Range.Text get()",
                           L"Range.Font get()",
                           L"Font.Size get()",
                       }));
}

TEST_F(CellTextExtent, AnEmptyCellMeasuresAnEmptyText) {
    int width = -1, height = -1;
    // An empty text has zero width but still the line height of the face and size that Expected is
    // given here, Arial 10.
    EXPECT_EQ(Entry<AskTextExtent>(7, 19)(ctx_, 1, 0, 1, &width, &height), 1);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, Expected(L"Arial", 10, L"").cy);
}

TEST_F(CellTextExtent, AFailureIsCaughtReportedAndReturnsZeroWithTheSizesUntouched) {
    // The first Text read fails with this HRESULT and description. The entry returns 0 and leaves
    // both outputs at -1. The description appears in one box, and the HRESULT in lowercase hex
    // appears in the log.
    Log().FailCall(L"Text", 1, 0x800A01A8, L"Object required");
    int width = -1, height = -1;
    EXPECT_EQ(Entry<AskTextExtent>(7, 19)(ctx_, 1, 0, 1, &width, &height), 0);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Object required");
    EXPECT_NE(HostLog().find("SHEETLNK: caught com error 800a01a8 at"), std::string::npos);
}
