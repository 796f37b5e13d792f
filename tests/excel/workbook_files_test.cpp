// The stand-in Excel's workbook-file members: Range.Copy and PasteSpecial
// through one clipboard, Worksheets.Move and Copy between workbooks, a
// workbook's last visible sheet, sheet names, SaveAs in the
// formats asked for, Close with SaveChanges, and a private instance that
// loads the add-in only when it is opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/dispatch_call.h"
#include "standin/excel/excel_standin.h"
#include "standin/excel/storage_format.h"
#include "standin/excel/workbook_files.h"

// Its program's files are compiled as one unit: this file's names stay in
// a namespace of their own.
namespace workbook_files_test {

using excel_standin::CellValue;
using excel_standin::Server;
using platform::Call;
using platform::ComError;
using platform::Dispatch;
using platform::Get;
using platform::GetDispatch;
using platform::Put;
using platform::Variant;

namespace {

std::wstring TempFile(const wchar_t* prefix) {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, prefix, 0, path);
    return path;
}

std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return "<missing>";
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

Dispatch BookObject(const Server& excel, const std::shared_ptr<excel_standin::WorkbookModel>& book) {
    Dispatch workbooks = GetDispatch(excel.Application().get(), 0x23c);
    return GetDispatch(workbooks.get(), 0xaa, Variant(book->name.c_str()));
}

Dispatch SheetObject(const Dispatch& book, long index) {
    return GetDispatch(GetDispatch(book.get(), 0x1ee).get(), 0xaa, index);
}

Variant I2(short value) {
    Variant v;
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}

}  // namespace

TEST(StandinWorkbookFiles, CopyAndPasteSpecialGoThroughOneClipboard) {
    Server excel;
    auto from = excel.Excel().AddWorkbook(1);
    auto to = excel.Excel().AddWorkbook(1);
    from->sheets[0]->Set(2, 2, CellValue::Number(1));
    from->sheets[0]->SetFormula(3, 3, L"=B2+$B$2+B3");
    to->sheets[0]->Set(6, 5, CellValue::Text(L"kept"));
    Dispatch source = SheetObject(BookObject(excel, from), 1);
    Dispatch target = SheetObject(BookObject(excel, to), 1);

    Dispatch cell = GetDispatch(target.get(), 0xc5, Variant(L"E5:E5"));
    EXPECT_THROW(Call(cell.get(), 0x788, -4104L, -4142L, I2(-1), Variant::Missing()), ComError) << "nothing copied yet";
    Call(GetDispatch(source.get(), 0x19c).get(), 0x227, Variant::Missing());  // UsedRange B2:C3
    Call(cell.get(), 0x788, -4104L, -4142L, I2(-1), Variant::Missing());
    EXPECT_EQ(to->sheets[0]->ValueAt(5, 5), CellValue::Number(1));
    EXPECT_EQ(to->sheets[0]->At(6, 6).formula, L"=E5+$B$2+E6") << "relative references follow the cell";
    EXPECT_EQ(to->sheets[0]->ValueAt(6, 5), CellValue::Text(L"kept")) << "SkipBlanks";

    // Without SkipBlanks a blank cell of the block clears the target; a
    // block that would leave the sheet is refused.
    Call(GetDispatch(target.get(), 0xc5, Variant(L"E5")).get(), 0x788, -4104L, -4142L, false);
    EXPECT_EQ(to->sheets[0]->ValueAt(6, 5), CellValue{});
    EXPECT_THROW(Call(GetDispatch(target.get(), 0xc5, Variant(L"IV1")).get(), 0x788), ComError);
    EXPECT_THROW(Call(cell.get(), 0x788, -4104L, 2L), ComError) << "arithmetic pastes are not played";
}

TEST(StandinWorkbookFiles, MovingEveryWorksheetIntoAnotherWorkbookClosesTheSource) {
    Server excel;
    auto target = excel.Excel().AddWorkbook(2);
    auto source = excel.Excel().AddWorkbook(2);
    Dispatch target_object = BookObject(excel, target);
    Dispatch source_object = BookObject(excel, source);
    Dispatch anchor = SheetObject(target_object, 2);
    Call(GetDispatch(source_object.get(), 0x1ee).get(), 0x27d, Variant(anchor.get()), Variant::Missing());
    std::vector<std::wstring> names;
    for (const auto& sheet : target->sheets) names.push_back(sheet->name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Sheet1", L"Sheet1 (2)", L"Sheet2 (2)", L"Sheet2"}));
    EXPECT_TRUE(source->closed);
    EXPECT_EQ(target->active_sheet, target->sheets[1]);

    // After: behind the anchor.
    auto third = excel.Excel().AddWorkbook(1);
    Call(GetDispatch(BookObject(excel, third).get(), 0x1ee).get(), 0x27d, Variant::Missing(),
         Variant(SheetObject(target_object, 4).get()));
    EXPECT_EQ(target->sheets.back()->name, L"Sheet1 (3)");
}

// A workbook keeps one visible sheet: deleting or hiding its last visible
// sheet, worksheet or chart sheet, is refused, and so is moving out its last
// visible sheets while hidden ones stay; the workbook moved empty closes,
// one that keeps a sheet stays open. Copy leaves the source as it was; the
// names of the sheets copied or moved come along.
TEST(StandinWorkbookFiles, AWorkbookKeepsAVisibleSheet) {
    Server excel;
    Put(excel.Application().get(), 0x157, false);  // no deletion alerts
    auto book = excel.Excel().AddWorkbook(2);
    book->AddChartSheet(L"Chart1");
    Dispatch object = BookObject(excel, book);
    Dispatch sheets = GetDispatch(object.get(), 0x1e5);
    auto sheet = [&](long i) { return GetDispatch(sheets.get(), 0xaa, i); };
    Put(sheet(1).get(), 0x22e, 0L);
    Put(sheet(3).get(), 0x22e, 0L);
    EXPECT_THROW(Put(sheet(2).get(), 0x22e, 0L), ComError) << "the last visible worksheet";
    EXPECT_THROW(Call(sheet(2).get(), 0x75), ComError);
    Put(sheet(3).get(), 0x22e, -1L);
    Put(sheet(2).get(), 0x22e, 0L);
    EXPECT_THROW(Put(sheet(3).get(), 0x22e, 0L), ComError) << "the last visible chart sheet";
    EXPECT_THROW(Call(sheet(3).get(), 0x75), ComError);
    EXPECT_THROW(Call(sheet(1).get(), 0x130), ComError) << "a hidden sheet is not activated";
    EXPECT_EQ(book->sheets.size(), 3u);

    // Moving the visible worksheets out of a workbook whose chart sheet is hidden.
    auto target = excel.Excel().AddWorkbook(1);
    Dispatch anchor = SheetObject(BookObject(excel, target), 1);
    auto source = excel.Excel().AddWorkbook(2);
    auto chart = source->AddChartSheet(L"Chart1");
    chart->visible = false;
    Dispatch source_sheets = GetDispatch(BookObject(excel, source).get(), 0x1ee);
    EXPECT_THROW(Call(source_sheets.get(), 0x27d, Variant(anchor.get()), Variant::Missing()), ComError);
    EXPECT_EQ(source->sheets.size(), 3u);
    EXPECT_EQ(target->sheets.size(), 1u);

    // Copied, the source keeps its sheets; moved with a visible chart sheet
    // left, it stays open with the chart sheet only.
    chart->visible = true;
    source->names.push_back({L"Where", L"=Sheet1!$A$1", true});
    source->names.push_back({L"Elsewhere", L"=Chart1!$A$1", true});
    Call(source_sheets.get(), 0x227, Variant(anchor.get()), Variant::Missing());
    EXPECT_EQ(source->sheets.size(), 3u);
    ASSERT_EQ(target->names.size(), 1u) << "a name of a copied sheet comes along";
    EXPECT_EQ(target->names[0].name, L"Where");
    EXPECT_EQ(target->names[0].refers_to, L"='Sheet1 (2)'!$A$1");
    std::vector<std::wstring> names;
    for (const auto& s : target->sheets) names.push_back(s->name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Sheet1 (2)", L"Sheet2", L"Sheet1"}));
    EXPECT_NE(target->sheets[0], source->sheets[0]) << "a copy";
    Call(source_sheets.get(), 0x27d, Variant(anchor.get()), Variant::Missing());
    EXPECT_FALSE(source->closed);
    ASSERT_EQ(source->sheets.size(), 1u);
    EXPECT_EQ(source->active_sheet, chart);
    EXPECT_EQ(target->sheets.size(), 5u);
}

// Sheet names are one set for worksheets and chart sheets, without regard
// to case; opening a workbook that is open hands back that workbook.
TEST(StandinWorkbookFiles, SheetNamesAreUniqueWithoutRegardToCaseAndAnOpenFileIsNotOpenedAgain) {
    Server excel;
    auto book = excel.Excel().AddWorkbook(1);
    book->AddChartSheet(L"Data");
    Dispatch sheets = GetDispatch(BookObject(excel, book).get(), 0x1e5);
    EXPECT_THROW(Put(GetDispatch(sheets.get(), 0xaa, 1L).get(), 0x6e, Variant(L"DATA")), ComError);
    EXPECT_THROW(Put(GetDispatch(sheets.get(), 0xaa, 2L).get(), 0x6e, Variant(L"sheet1")), ComError);
    Put(GetDispatch(sheets.get(), 0xaa, 2L).get(), 0x6e, Variant(L"DATA"));
    EXPECT_EQ(book->sheets[1]->name, L"DATA") << "a sheet may change the case of its own name";

    const std::wstring file = TempFile(L"opn");
    auto stored = std::make_shared<excel_standin::WorkbookModel>();
    stored->AddWorksheet(L"Only");
    ASSERT_TRUE(excel_standin::WriteWorkbookFile(file, *stored));
    Dispatch workbooks = GetDispatch(excel.Application().get(), 0x23c);
    Dispatch first = GetDispatch(workbooks.get(), 0x2aa, Variant(file.c_str()));
    const long open = Get(workbooks.get(), 0x76).as_long();
    Dispatch again = GetDispatch(workbooks.get(), 0x2aa, Variant(file.c_str()));
    EXPECT_EQ(first.get(), again.get());
    EXPECT_EQ(Get(workbooks.get(), 0x76).as_long(), open);
    DeleteFileW(file.c_str());
}

TEST(StandinWorkbookFiles, SaveAsWritesTheFormatAskedForAndAsksBeforeReplacing) {
    Server excel;
    auto book = excel.Excel().AddWorkbook(1);
    book->sheets[0]->Set(1, 2, CellValue::Text(L"say \"hi\""));
    book->sheets[0]->Set(2, 1, CellValue::Number(3));
    book->sheets[0]->SetFormula(2, 2, L"=A2*2");
    Dispatch object = BookObject(excel, book);
    const std::wstring csv = TempFile(L"csv");
    EXPECT_THROW(Call(object.get(), 0x11c, Variant(csv.c_str()), 6L), ComError) << "the user answers No";
    Put(excel.Application().get(), 0x157, false);
    Call(object.get(), 0x11c, Variant(csv.c_str()), 6L);
    EXPECT_EQ(ReadBytes(csv), ",\"say \"\"hi\"\"\"\r\n3,6\r\n");
    Call(object.get(), 0x11c, Variant(csv.c_str()), -4158L);
    EXPECT_EQ(ReadBytes(csv), "\t\"say \"\"hi\"\"\"\r\n3\t6\r\n");
    Call(object.get(), 0x11c, Variant(csv.c_str()), 33L);
    excel_standin::WorkbookModel read;
    EXPECT_TRUE(excel_standin::ReadWorkbookFile(csv, &read));
    EXPECT_THROW(Call(object.get(), 0x11c, Variant(csv.c_str()), 12345L), ComError);
    DeleteFileW(csv.c_str());
}

TEST(StandinWorkbookFiles, CloseSavesOnlyAChangedWorkbookAskedTo) {
    Server excel;
    const std::wstring file = TempFile(L"cls");
    auto book = std::make_shared<excel_standin::WorkbookModel>();
    book->AddWorksheet(L"Only");
    ASSERT_TRUE(excel_standin::WriteWorkbookFile(file, *book));
    Dispatch workbooks = GetDispatch(excel.Application().get(), 0x23c);
    Dispatch opened = GetDispatch(workbooks.get(), 0x2aa, Variant(file.c_str()));
    auto model = excel_standin::BookOf(opened.get());
    ASSERT_NE(model, nullptr);
    model->sheets[0]->Set(1, 1, CellValue::Number(5));
    model->saved = false;
    Call(opened.get(), 0x115, true);
    excel_standin::WorkbookModel read;
    ASSERT_TRUE(excel_standin::ReadWorkbookFile(file, &read));
    EXPECT_EQ(read.sheets.at(0)->ValueAt(1, 1), CellValue::Number(5));
    EXPECT_TRUE(model->closed);
    DeleteFileW(file.c_str());
}

// Excel started for automation has no add-in until the add-in is opened.
TEST(StandinWorkbookFiles, APrivateInstanceRunsTheAddinsMacrosOnlyOnceItIsOpen) {
    Server excel;
    CLSID application;
    ASSERT_EQ(CLSIDFromProgID(L"Excel.Application", &application), S_OK);
    Dispatch created;
    ASSERT_EQ(CoCreateInstance(application, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, created.put_void()), S_OK);
    VARIANT args[2];
    Variant name(L"QVSetFunctionInterface");
    Variant none;
    none.vt = VT_DISPATCH;
    none.pdispVal = nullptr;
    args[0] = name;
    args[1] = none;
    EXPECT_THROW(platform::Invoke(created.get(), 0x103, DISPATCH_METHOD, args, 2), ComError);
    const std::wstring folder = TempFile(L"xla");
    DeleteFileW(folder.c_str());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring addin = folder + L"\\qv.xla";
    FILE* file = _wfopen(addin.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    GetDispatch(GetDispatch(created.get(), 0x23c).get(), 0x2aa, Variant(addin.c_str()));
    EXPECT_NO_THROW(platform::Invoke(created.get(), 0x103, DISPATCH_METHOD, args, 2));
    Call(created.get(), 0x12e);
    EXPECT_TRUE(excel.PrivateInstances().at(0)->quit);
    DeleteFileW(addin.c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace workbook_files_test
