// The address helpers that other interfaces build on, called in-process on a
// context that holds a workbook of the stand-in Excel.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "shared/CellAddress.h"
#include "shared/HostMemory.h"
#include "content/CellText.h"
#include "platform/dispatch_call.h"
#include "standin/excel/excel_standin.h"
#include "support/host_world.h"

using excel_standin::CellValue;
using platform::Dispatch;
using testing_host::HostHeap;

namespace {

class CellAddressHelpers : public testing::Test {
protected:
    void SetUp() override {
        XL_set_memory_callbacks(HostHeap::Alloc, HostHeap::Free);
        const Dispatch books = platform::GetDispatch(excel_.Application().get(), 0x23c);
        ctx_.workbook = platform::GetDispatch(books.get(), 0xb5);
        book_ = excel_standin::BookOf(ctx_.workbook.get());
        ASSERT_NE(book_, nullptr);
    }
    Dispatch RangeOf(const char* reference) { return XL__range_of_reference(&ctx_, reference); }
    static std::string Take(char* text) {
        std::string copy = text ? text : "<null>";
        if (text) g_hostFree(text);
        return copy;
    }

    excel_standin::Server excel_;
    XLContext ctx_;
    std::shared_ptr<excel_standin::WorkbookModel> book_;
};

}  // namespace

TEST_F(CellAddressHelpers, RangesBecomeAreasOnTheirSheet) {
    SPRD_area_t area{};
    XL__range_to_area(RangeOf("B3:D7"), &area);
    EXPECT_EQ((std::vector<int>{area.row1, area.row2, area.col1, area.col2, area.flags}),
              (std::vector<int>{3, 7, 1, 3, 0x1E}));
    book_->sheets[1]->name = L"My data";
    SPRD_area3d_t area_3d{};
    XL__range_to_area_3d(RangeOf("'My data'!C2:IV65536"), &area_3d);
    EXPECT_EQ((std::vector<int>{area_3d.row1, area_3d.row2, area_3d.col1, area_3d.col2, area_3d.sheet1,
                                area_3d.sheet2, area_3d.flags}),
              (std::vector<int>{2, 65536, 2, 255, 2, 2, 0x1E}));
}

// A sheet name is quoted with every apostrophe in it doubled, wherever it
// stands, so that Excel reads the address back as that sheet.
TEST_F(CellAddressHelpers, ThreeDimensionalAddressesDoubleTheApostrophesOfTheSheetName) {
    const struct {
        const wchar_t* name;
        const char* address;
    } cases[] = {
        {L"O'Brien", "'O''Brien'!A1:B2"},
        {L"A'B'C", "'A''B''C'!A1:B2"},
        {L"It's Bob's", "'It''s Bob''s'!A1:B2"},
    };
    for (const auto& c : cases) {
        book_->sheets[1]->name = c.name;
        const SPRD_area3d_t area{1, 2, 0, 1, 2, 2, 0x1E};
        const std::string address = Take(XL__area_3d_to_address(&ctx_, &area));
        EXPECT_EQ(address, c.address);
        // Excel reads it back as the same block of that sheet.
        SPRD_area3d_t back{};
        XL__range_to_area_3d(RangeOf(address.c_str()), &back);
        EXPECT_EQ((std::vector<int>{back.row1, back.row2, back.col1, back.col2, back.sheet1}),
                  (std::vector<int>{1, 2, 0, 1, 2}));
    }
}

TEST_F(CellAddressHelpers, AreasBecomeRangesOnTheActiveSheetOrOnTheirSheet) {
    book_->sheets[1]->name = L"My data";
    book_->active_sheet = book_->sheets[0];
    Dispatch range;
    XL__area_3d_to_range(&ctx_, SPRD_area3d_t{2, 3, 1, 1, 2, 2, 0x1E}, range);
    platform::Put(range.get(), 0x6, 5.0);
    EXPECT_EQ(book_->sheets[1]->ValueAt(2, 2), CellValue::Number(5));
    EXPECT_EQ(book_->sheets[1]->ValueAt(3, 2), CellValue::Number(5));
    XL__area_to_range(&ctx_, SPRD_area_t{1, 1, 0, 0, 0x1E}, range);
    platform::Put(range.get(), 0x6, 6.0);
    EXPECT_EQ(book_->sheets[0]->ValueAt(1, 1), CellValue::Number(6));
    EXPECT_EQ(Take(XL__area_3d_to_address(&ctx_, std::array<SPRD_area3d_t, 1>{{{1, 2, 0, 1, 2, 2, 0}}}.data())),
              "'My data'!A1:B2");
}

TEST_F(CellAddressHelpers, FindingTextGivesTheCellWithItsExcelColumn) {
    book_->sheets[0]->Set(4, 3, CellValue::Text(L"Bolt"));
    const struct {
        const char* text;
        int flag;
        int result, row, col;
    } cases[] = {{"Bolt", 0, 1, 4, 3}, {"bolt", 0, 0, 0, 0}, {"bolt", 1, 1, 4, 3}, {"nut", 1, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.flag));
        SPRD_cellref_t found{9, 9, 9};
        EXPECT_EQ(XL__find_text_in_range(&ctx_, c.text, c.flag, 0, RangeOf("A1:E10"), &found), c.result);
        EXPECT_EQ(found.row, c.row);
        EXPECT_EQ(found.col, c.col);
        EXPECT_EQ(found.flags, 3);
    }
    excel_.Log().Clear();
    SPRD_cellref_t found{};
    XL__find_text_in_range(&ctx_, "Bolt", 1, 0, RangeOf("A1:E10"), &found);
    EXPECT_EQ(excel_.Log().Of(L"Find").at(0).ToString(),
              L"Range.Find call(VT_BSTR \"Bolt\", missing, missing, missing, missing, VT_I4 1, VT_I4 0)");
}

TEST_F(CellAddressHelpers, ExcelTextsReachTheHostUpToTheirFirstNulAndNeverAsNull) {
    const platform::Bstr none;
    EXPECT_EQ(Take(XL__bstr_to_host_string(&none)), "");
    EXPECT_EQ(Take(XL__bstr_to_host_string(nullptr)), "");
    const platform::Bstr with_nul(std::wstring_view(L"ab\0cd", 5));
    EXPECT_EQ(Take(XL__bstr_to_host_string(&with_nul)), "ab");
    platform::Variant null_string;
    null_string.vt = VT_BSTR;
    null_string.bstrVal = nullptr;
    const platform::Bstr converted = XL__value_to_bstr(null_string);
    EXPECT_EQ(Take(XL__bstr_to_host_string(&converted)), "");
    EXPECT_EQ(XL__value_to_bstr(platform::Variant(2.5)).view(), L"2.5");
}

TEST_F(CellAddressHelpers, ThreeDimensionalAddressesKeepTheirWholeRowsOnEitherGrid) {
    struct Case {
        const wchar_t* version;
        SPRD_area3d_t area;
        const char* address;
    };
    const Case cases[] = {
        {L"11.0", {65535, 65536, 0, 1, 2, 2, 0x1E}, "'Sheet2'!A65535:B65536"},
        {L"11.0", {1, 0x7FFF, 0, 1, 2, 2, 0x1E}, "'Sheet2'!A:B"},
        {L"12.0", {70000, 70001, 0, 0, 2, 2, 0x1E}, "'Sheet2'!A70000:A70001"},
        {L"12.0", {1048575, 1048576, 16383, 16383, 2, 2, 0x1E}, "'Sheet2'!XFD1048575:XFD1048576"},
        {L"12.0", {1, 0x7FFF, 0, 1, 2, 2, 0x1E}, "'Sheet2'!A:B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        excel_.Excel().version = c.version;
        EXPECT_EQ(Take(XL__area_3d_to_address(&ctx_, &c.area)), c.address);
        // The range is the sheet's, at the same rows.
        Dispatch range;
        XL__area_3d_to_range(&ctx_, c.area, range);
        SPRD_area3d_t back{};
        XL__range_to_area_3d(range, &back);
        const bool whole_columns = c.area.row1 == 1 && c.area.row2 == 0x7FFF;
        EXPECT_EQ(back.row1, c.area.row1);
        EXPECT_EQ(back.row2, whole_columns ? excel_standin::SheetRows() : c.area.row2);
        EXPECT_EQ(back.sheet1, 2);
    }
    excel_.Excel().version = L"11.0";
}

TEST_F(CellAddressHelpers, AreasAreRangesOfTheContextsWorkbookWhicheverIsActive) {
    const auto other = excel_.Excel().AddWorkbook(3);  // now the active workbook
    Dispatch range;
    XL__area_to_range(&ctx_, SPRD_area_t{1, 1, 0, 0, 0x1E}, range);
    platform::Put(range.get(), 0x6, 6.0);
    XL__area_3d_to_range(&ctx_, SPRD_area3d_t{2, 2, 0, 0, 2, 2, 0x1E}, range);
    platform::Put(range.get(), 0x6, 7.0);
    EXPECT_EQ(book_->active_sheet->ValueAt(1, 1), CellValue::Number(6));
    EXPECT_EQ(book_->sheets[1]->ValueAt(2, 1), CellValue::Number(7));
    EXPECT_EQ(other->active_sheet->ValueAt(1, 1), CellValue{});
    EXPECT_EQ(other->sheets[1]->ValueAt(2, 1), CellValue{});
}
