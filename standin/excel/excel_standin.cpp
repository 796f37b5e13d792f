#include "excel_standin.h"

#include <stdexcept>

#include "addin_macros.h"
#include "class_factory.h"
#include "main_window.h"
#include "objects.h"
#include "ole_embedding.h"
#include "workbook_files.h"

namespace excel_standin {

const CLSID& kClsidWorksheet = CLSID_ExcelWorksheet;

Server::Server() {
    if (Register() != ERROR_SUCCESS) throw std::runtime_error("the stand-in Excel could not be registered");
    World().ReleaseClientObjects();
    World().log = CallLog();
    World().application = std::make_shared<ApplicationModel>();
    World().private_instances.clear();
    World().addin = AddinState();
    HRESULT hr = CoRegisterClassObject(CLSID_ExcelApplication, MakeClassFactory(FactoryKind::Application).get(),
                                       CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &application_cookie_);
    if (SUCCEEDED(hr)) {
        hr = CoRegisterClassObject(CLSID_ExcelWorksheet, MakeClassFactory(FactoryKind::Worksheet).get(),
                                   CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &worksheet_cookie_);
    }
    if (FAILED(hr)) {
        if (application_cookie_) CoRevokeClassObject(application_cookie_);
        throw std::runtime_error("the stand-in Excel's class objects could not be registered");
    }
}

Server::~Server() {
    RevokeRunning();
    if (worksheet_cookie_) CoRevokeClassObject(worksheet_cookie_);
    if (application_cookie_) CoRevokeClassObject(application_cookie_);
    StopMainWindow(*World().application);
    for (auto& instance : World().private_instances) StopMainWindow(*instance);
    World().ReleaseClientObjects();
}

platform::ComPtr<IDispatch> Server::Application() const { return ApplicationObject(World().application); }

void Server::RegisterRunning() {
    if (running_cookie_) return;
    auto app = Application();
    if (FAILED(RegisterActiveObject(app.get(), CLSID_ExcelApplication, ACTIVEOBJECT_STRONG, &running_cookie_))) {
        throw std::runtime_error("RegisterActiveObject failed");
    }
}

void Server::RevokeRunning() {
    if (!running_cookie_) return;
    RevokeActiveObject(running_cookie_, nullptr);
    running_cookie_ = 0;
}

void Server::StartMainWindow() { excel_standin::StartMainWindow(*World().application); }

bool Server::MainWindowProcessRunning() const { return excel_standin::MainWindowProcessRunning(*World().application); }

namespace {

VARIANT ByRefBool(VARIANT_BOOL* flag) {
    VARIANT v;
    v.vt = VT_BYREF | VT_BOOL;
    v.pboolVal = flag;
    return v;
}

EventOutcome FireWithCancel(WorkbookModel& book, DISPID id, std::vector<VARIANT> leading) {
    VARIANT_BOOL cancel = VARIANT_FALSE;
    leading.push_back(ByRefBool(&cancel));
    EventOutcome outcome;
    outcome.hr = FireWorkbookEvent(book, id, leading);
    outcome.cancel = cancel != VARIANT_FALSE;
    return outcome;
}

AppPtr OwnerOf(const WorkbookModel& book) {
    for (const auto& candidate : World().private_instances) {
        for (const auto& b : candidate->workbooks) {
            if (b.get() == &book) return candidate;
        }
    }
    return World().application;
}

BookPtr SharedBook(const AppPtr& app, const WorkbookModel& book) {
    for (const auto& b : app->workbooks) {
        if (b.get() == &book) return b;
    }
    return nullptr;
}

}  // namespace

HRESULT FireOpen(WorkbookModel& book) { return FireWorkbookEvent(book, workbook_event::kOpen, {}); }
HRESULT FireActivate(WorkbookModel& book) { return FireWorkbookEvent(book, workbook_event::kActivate, {}); }
HRESULT FireDeactivate(WorkbookModel& book) { return FireWorkbookEvent(book, workbook_event::kDeactivate, {}); }

EventOutcome FireBeforeClose(WorkbookModel& book) { return FireWithCancel(book, workbook_event::kBeforeClose, {}); }

EventOutcome FireBeforeSave(WorkbookModel& book, bool save_as_ui) {
    VARIANT ui;
    ui.vt = VT_BOOL;
    ui.boolVal = save_as_ui ? VARIANT_TRUE : VARIANT_FALSE;
    return FireWithCancel(book, workbook_event::kBeforeSave, {ui});
}

EventOutcome FireBeforePrint(WorkbookModel& book) { return FireWithCancel(book, workbook_event::kBeforePrint, {}); }

HRESULT FireSheetActivate(WorkbookModel& book, const std::shared_ptr<SheetModel>& sheet) {
    const AppPtr app = OwnerOf(book);
    const BookPtr shared = SharedBook(app, book);
    if (!shared) return E_INVALIDARG;
    platform::Variant object(SheetObject(app, shared, sheet).get());
    return FireWorkbookEvent(book, workbook_event::kSheetActivate, {object});
}

EventOutcome FireSheetBeforeDoubleClick(WorkbookModel& book, const std::shared_ptr<SheetModel>& sheet, Rect target) {
    const AppPtr app = OwnerOf(book);
    const BookPtr shared = SharedBook(app, book);
    if (!shared) return {E_INVALIDARG, false};
    platform::Variant sheet_object(SheetObject(app, shared, sheet).get());
    platform::Variant range_object(RangeObject({app, shared, sheet, {target}}).get());
    return FireWithCancel(book, workbook_event::kSheetBeforeDoubleClick, {sheet_object, range_object});
}

std::shared_ptr<WorkbookModel> BookOf(IDispatch* workbook) {
    if (!workbook) return nullptr;
    for (const AppPtr& app : [] {
             std::vector<AppPtr> apps = World().private_instances;
             apps.push_back(World().application);
             return apps;
         }()) {
        for (const auto& book : app->workbooks) {
            if (book->com_object && book->com_object == workbook) return book;
            if (book->com_object) {
                platform::ComPtr<IUnknown> a, b;
                book->com_object->QueryInterface(IID_IUnknown, a.put_void());
                workbook->QueryInterface(IID_IUnknown, b.put_void());
                if (a && a.get() == b.get()) return book;
            }
        }
    }
    return nullptr;
}

HRESULT ClickControl(ApplicationModel& app, const ControlModel& control) {
    try {
        RunAddinMacro(app, control.on_action, {});
        return S_OK;
    } catch (const InvokeFailure& failure) {
        return failure.as_exception() ? DISP_E_EXCEPTION : failure.hr();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

namespace {

template <class Match>
std::shared_ptr<ControlModel> FindControlIn(const std::vector<std::shared_ptr<ControlModel>>& controls, Match&& match) {
    for (const auto& control : controls) {
        if (match(*control)) return control;
    }
    for (const auto& control : controls) {
        if (auto found = FindControlIn(control->controls, match)) return found;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<ControlModel> FindControlByTag(const CommandBarModel& bar, std::wstring_view tag) {
    return FindControlIn(bar.controls, [&](const ControlModel& c) { return c.tag == tag; });
}

std::shared_ptr<ControlModel> FindControlById(const CommandBarModel& bar, long id) {
    return FindControlIn(bar.controls, [&](const ControlModel& c) { return c.id == id; });
}

std::shared_ptr<ControlModel> FindControlByCaption(const CommandBarModel& bar, std::wstring_view caption) {
    return FindControlIn(bar.controls, [&](const ControlModel& c) { return c.caption == caption; });
}

bool UserHidesWindow(WorkbookModel& book) {
    OleEmbedding* ole = EmbeddingOf(book);
    if (!ole) return false;
    ole->UserHidesWindow();
    return true;
}

HRESULT UserSavesObject(WorkbookModel& book) {
    OleEmbedding* ole = EmbeddingOf(book);
    return ole ? ole->UserSavesObject() : E_FAIL;
}

bool UserClosesObject(WorkbookModel& book) {
    OleEmbedding* ole = EmbeddingOf(book);
    if (!ole) return false;
    ole->UserClosesObject();
    return true;
}

long LiveObjects() { return StandinModule().LockCount(); }

std::vector<HeldObject> HeldObjects() {
    std::vector<HeldObject> held;
    for (const DispatchObject* object : LiveDispatchObjects()) held.push_back({object->kind(), object->references()});
    return held;
}

}  // namespace excel_standin
