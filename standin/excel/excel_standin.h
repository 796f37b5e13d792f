// The stand-in Excel, as tests use it.
//
//   excel_standin::Server excel;           // registered and serving (in this process)
//   excel.Excel().workbooks ...            // the running application's model
//   excel.Log().Lines()                    // every call made into it
//   excel.Log().FailCall(L"Value", 2, 0x800A03EC, L"boom");
//
// Declare the Server after anything whose objects it may hold (the loaded
// DLL): it releases the objects of the test's code (event sinks, the
// add-in's objects) when it goes.
//
// Call log lines read "Object.Member kind(args)", kind being get, put, call
// (DISPATCH_METHOD alone), lookup (GetIDsOfNames, left out of Lines() unless
// asked for) or ole (IOleObject, IPersistStorage, IRunnableObject,
// IConnectionPoint, IClassFactory calls). Arguments read "VT_I4 3",
// "VT_BSTR \"x\"", "VT_BOOL true", "VT_DISPATCH object", "missing".
//
// DISPIDs: Excel's own for the members the DLL uses (Application.Run 0x103,
// Range 0xc5, Cells 0xee, Item 0xaa, Value 0x6, ...); Application.Hwnd is
// 0x7c4. Office command bars (names answer too): Item 0 (default), Count
// 0x76, Controls 0x1001, FindControl 0x1002, Add 0x1003, Caption 0x1004,
// Tag 0x1005, OnAction 0x1006, Delete 0x1007, Reset 0x1008, BeginGroup
// 0x1009, Enabled 0x100a, Visible 0x100b, Id 0x100c, Index 0x100d, Type
// 0x100e, CommandBar 0x100f, BuiltIn 0x1010, Name 0x1011, Execute 0x1012,
// Parameter 0x1013.
//
// Shared resources: the registration lives in the Wine prefix, which test
// processes share; a test that changes it (SetCurVer, Unregister) must run
// with a ctest LOCK and restore it. FindWindow("XLMAIN") sees every test's
// main window: tests that start one should share a LOCK as well.
#pragma once
#include "platform/win.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "call_log.h"
#include "cell_text.h"
#include "excel_model.h"
#include "registration.h"
#include "standin_world.h"
#include "workbook_events.h"

namespace excel_standin {

// CLSID_Worksheet, what "Excel.Sheet" names.
extern const CLSID& kClsidWorksheet;

class Server {
public:
    // Registers the stand-in in the prefix (Register()), starts a fresh
    // world (empty log, a new running application) and registers both class
    // objects with CLSCTX_LOCAL_SERVER and REGCLS_MULTIPLEUSE.
    // Raises std::runtime_error when COM refuses.
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The running application's model (embedded workbooks live here).
    ApplicationModel& Excel() const { return *World().application; }
    const std::shared_ptr<ApplicationModel>& ExcelPtr() const { return World().application; }
    // Instances created by CoCreateInstance("Excel.Application"), in order.
    const std::vector<std::shared_ptr<ApplicationModel>>& PrivateInstances() const { return World().private_instances; }
    CallLog& Log() const { return World().log; }
    AddinState& Addin() const { return World().addin; }

    // The running application's automation object.
    platform::ComPtr<IDispatch> Application() const;
    // "Excel already running": RegisterActiveObject of the application, so
    // that GetActiveObject finds it; undone by RevokeRunning or the destructor.
    void RegisterRunning();
    void RevokeRunning();

    // Excel's main window in a process of its own (see main_window.h).
    void StartMainWindow();
    bool MainWindowProcessRunning() const;

private:
    DWORD application_cookie_ = 0;
    DWORD worksheet_cookie_ = 0;
    DWORD running_cookie_ = 0;
};

// Workbook events, fired at every sink connected to the workbook. Cancel is
// passed as VT_BYREF|VT_BOOL and read back.
struct EventOutcome {
    HRESULT hr = S_OK;
    bool cancel = false;
};
HRESULT FireOpen(WorkbookModel& book);
HRESULT FireActivate(WorkbookModel& book);
HRESULT FireDeactivate(WorkbookModel& book);
EventOutcome FireBeforeClose(WorkbookModel& book);
EventOutcome FireBeforeSave(WorkbookModel& book, bool save_as_ui);
EventOutcome FireBeforePrint(WorkbookModel& book);
// Sheet events carry the sheet (and the cell) as objects.
HRESULT FireSheetActivate(WorkbookModel& book, const std::shared_ptr<SheetModel>& sheet);
EventOutcome FireSheetBeforeDoubleClick(WorkbookModel& book, const std::shared_ptr<SheetModel>& sheet, Rect target);

// The running application's model of a workbook object handed out by COM.
std::shared_ptr<WorkbookModel> BookOf(IDispatch* workbook);

// A click on a control: runs its OnAction macro the way Excel does (for the
// add-in's menu macros: ButtonClicked(n) on the object kept from
// "QVSetEventSink", by name). The HRESULT of the run (DISP_E_EXCEPTION when
// the macro raised).
HRESULT ClickControl(ApplicationModel& app, const ControlModel& control);
// A control of a bar (or of a popup on it) by caption, tag or id; null when none.
std::shared_ptr<ControlModel> FindControlByTag(const CommandBarModel& bar, std::wstring_view tag);
std::shared_ptr<ControlModel> FindControlById(const CommandBarModel& bar, long id);
std::shared_ptr<ControlModel> FindControlByCaption(const CommandBarModel& bar, std::wstring_view caption);

// The user at work on the embedded workbook: hides its window (the client
// site hears OnShowWindow(FALSE)) or closes it (also OnClose to the advise
// sinks). False when the workbook has no live OLE object.
bool UserHidesWindow(WorkbookModel& book);
bool UserClosesObject(WorkbookModel& book);
// The user saves the embedded workbook: the client site's SaveObject.
HRESULT UserSavesObject(WorkbookModel& book);

// The stand-in's COM objects alive now (class objects included).
long LiveObjects();

// Reference accounting: every live automation object of the stand-in with
// the references held on it. The stand-in keeps none on its own objects, so
// these are the client's (the DLL's, the test's) and COM's (a running-object
// registration, say).
struct HeldObject {
    std::wstring kind;  // Application, Workbook, Range, ...
    ULONG references = 0;
};
std::vector<HeldObject> HeldObjects();

}  // namespace excel_standin
