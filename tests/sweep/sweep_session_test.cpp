// The fault sweep over interface 0, the session entries: each run starts a
// session of its own (quietly, when the start is not what is swept), and
// after each run nothing may be held: no reference on Excel's objects and
// no host block, once the session is gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "fault_sweep.h"
#include "files/file_helpers.h"
#include "support/session_world.h"

using sweep::AtMostOnce;
using sweep::Fails;
using sweep::Result;
using sweep::Row;
using sweep::Silent;
using Otherwise = std::map<std::wstring, sweep::Expect>;

namespace {

class SessionSweep : public testing::Test {
protected:
    void SetUp() override {
        world_ = std::make_unique<testing_host::SessionWorld>();
        part_ = world_->PartPath("part.prt");
        kept_ = testing_host::Held::Now();
    }
    void TearDown() override {
        if (keeper_ > 0) world_->Close(keeper_);
        world_.reset();
        EXPECT_TRUE(testing_host::HoldsNothing());
    }
    void Run(const std::vector<Row>& rows) {
        sweep::FaultSweep::RunTable(world_->excel.Log(), kept_, rows);
    }
    // A session kept open while the rows run: the sessions they start and
    // close are then never the last, and never quit Excel.
    void OpenKeeper() {
        keeper_ = world_->Start(world_->PartPath("keeper.prt"), true);
        ASSERT_GT(keeper_, 0) << hoststub::State().log;
        kept_ = testing_host::Held::Now();
    }
    // A session on a new part, started quietly before the run.
    void StartQuietly() {
        port_ = world_->Start(part_, true);
        ASSERT_GT(port_, 0) << hoststub::State().log;
        ctx_ = world_->Context(port_);
    }
    void CloseIfOpen() {
        if (port_ > 0) world_->Close(port_);
        port_ = 0;
        ctx_ = nullptr;
    }
    // Forgets a session that the entry under test has closed itself.
    void Forget() {
        world_->Forget(port_);
        port_ = 0;
        ctx_ = nullptr;
    }
    template <class F>
    F At(int slot) const {
        return world_->dll.Entry<F>(0, slot);
    }

    std::unique_ptr<testing_host::SessionWorld> world_;
    std::string part_;
    testing_host::Held kept_;
    int port_ = 0;
    XLContext* ctx_ = nullptr;
    int keeper_ = 0;
};

using ContextEntry = void (*)(XLContext*);
using Quit = int (*)(XLContext*);
using IsOpen = int (*)(XLContext*);
using IsSessionOpen = bool (*)(XLContext*);
using SaveToPart = int (*)(XLContext*);
using SetShutdown = void (*)(XLContext*, XL_shutdown_callback_t);
using SetMemory = void (*)(void* (*)(std::size_t), void (*)(void*));
using ColumnLetters = char* (*)(XLContext*, int);

// A failure inside the start ends it with the code of the step that failed,
// or is one the start lets pass (the add-in's first hand-over, which it
// retries, the advise connection, the window, the repairs) and the session
// runs; neither reports in a box, and neither leaks: a failed start leaves
// no object of Excel's held. A keeper session stays open meanwhile, so that
// the swept sessions never quit Excel.
TEST_F(SessionSweep, StartApplication) {
    OpenKeeper();
    const std::string stored = world_->PartPath("stored.prt");
    auto book = files_test::Workbook({L"Sheet1", L"Sheet2"});
    book->sheets[0]->Set(1, 1, excel_standin::CellValue::Number(42));
    ASSERT_TRUE(files_test::WritePartFile(stored, *book));

    const auto start = [&](const std::string& part, bool create_new) {
        const int port = world_->Start(part, create_new);
        if (port > 0) {
            port_ = port;
            ctx_ = world_->Context(port);
        }
        return Result(port > 0 ? 1 : port);
    };
    const auto close = [&] { CloseIfOpen(); };
    const auto code = [](int step) { return Silent(-step); };
    // What fails with the object's creation or loading, for each kind of part.
    const auto embedding = [&](int step) {
        Otherwise steps = {
            {L"IClassFactory.CreateInstance", code(step)},
            {L"IPersistStorage.InitNew", code(step)},
            {L"IPersistStorage.Load", code(step)},
            {L"IOleObject.SetClientSite", code(step)},
            {L"IRunnableObject.Run", code(1430011)},
            {L"IConnectionPointContainer.FindConnectionPoint", code(1430012)},
            {L"IConnectionPoint.Advise", code(1430012)},
            // The workbook's Application is read under the embedding's code.
            {L"Workbook.Application#1", code(step)},
            // The worksheet-function object's hand-over, and the Application it takes.
            {L"Workbook.Application#2", code(1430013)},
            {L"Application.Run#2", code(1430013)},
        };
#ifdef SHEETLNK_LEGACY
        // The legacy build does not retry the first hand-over.
        steps[L"Application.Run#1"] = code(1430013);
#endif
        return steps;
    };
    Run({
        {"XL_start_application (new part)"_row, [&] { return start(part_, true); }, sweep::Gives(1), Silent(1), "",
         embedding(1430006), {}, close},
        {"XL_start_application (stored part)"_row, [&] { return start(stored, false); }, sweep::Gives(1), Silent(1), "",
         embedding(1430007), {}, close},
    });
#ifndef SHEETLNK_LEGACY
    // The add-in refuses the first hand-over: it is installed anew and the
    // hand-over tried once more; a failure there, or on the way, ends the
    // start with the hook-up's code.
    auto& excel = world_->excel.Excel();
    Otherwise hook_up = embedding(1430006);
    for (const wchar_t* call : {L"Application.AddIns", L"AddIns.Count", L"AddIns.Item", L"AddIn.FullName",
                                L"AddIn.Installed", L"Application.Run#2", L"Application.Run#3"})
        hook_up[call] = code(1430013);
    Run({
        {"XL_start_application (hook-up retried)"_row, [&] { return start(part_, true); }, sweep::Gives(1), Silent(1), "",
         hook_up,
         [&] {
             excel.addins = {{L"qv.xla", L"C:\\host\\qv.xla", true}};
             excel.addin_macros_available = false;
         },
         [&] {
             close();
             excel.addin_macros_available = true;
         }},
    });
#endif
}

TEST_F(SessionSweep, CloseSessionAndShutdown) {
    const auto start = [&] { StartQuietly(); };
    // A close that failed before the object was closed leaves the session's
    // workbook open in Excel's window; the user closes it, so that it is not
    // taken for the user's own work by the next session's end.
    const auto close = [&] {
        CloseIfOpen();
        for (const auto& book : world_->excel.Excel().workbooks)
            if (!book->closed && book->embedded && !excel_standin::UserClosesObject(*book)) book->closed = true;
    };
    Run({
        {"XL_close_session"_row, [&] { At<ContextEntry>(3)(ctx_); Forget(); return Result(0); }, sweep::Gives(0), AtMostOnce(0), "", {}, start,
         close},
        {"XL_shutdown"_row, [&] { At<ContextEntry>(6)(ctx_); Forget(); return Result(0); }, sweep::Gives(0), AtMostOnce(0), "", {}, start, close},
    });
}

TEST_F(SessionSweep, QuitSaveAndQueries) {
    OpenKeeper();
    const auto start = [&] { StartQuietly(); };
    const auto close = [&] { CloseIfOpen(); };
    Run({
        {"XL_quit"_row, [&] { return Result(At<Quit>(2)(ctx_)); }, sweep::Gives(0), Silent(0), "", {}, start, close},
        {"XL_save_to_part"_row, [&] { return Result(At<SaveToPart>(9)(ctx_)); }, sweep::Gives(0), Silent(1), "", {}, start, close},
        {"XL_is_open"_row, [&] { return Result(At<IsOpen>(5)(ctx_)); }, sweep::Gives(1), Silent(1), "", {}, start, close, false},
        {"XL_is_session_open"_row, [&] { return Result(At<IsSessionOpen>(14)(ctx_)); }, sweep::Gives(1), Silent(1), "", {}, start, close, false},
        // The host's allocator pair, handed over again: the next text for the host comes from it.
        {"XL_set_memory_callbacks"_row,
         [&] {
             At<SetMemory>(0)(testing_host::HostHeap::Alloc, testing_host::HostHeap::Free);
             char* letters = nullptr;
             {
                 excel_standin::CallLog::QuietScope quiet(world_->excel.Log());
                 letters = world_->dll.Entry<ColumnLetters>(1, 13)(ctx_, 27);
             }
             const bool ours = letters && testing_host::HostHeap::Live().count(letters);
             const std::string text = letters ? letters : "null";
             if (ours) testing_host::HostHeap::Free(letters);
             return Result(0, text + (ours ? " from the host's heap" : ""));
         },
         sweep::Gives(0, "AB from the host's heap"), Silent(0), "", {}, start, close, false},
        {"XL_create_stub7"_row, [&] { At<void (*)()>(7)(); return Result(0); }, sweep::Gives(0), Silent(0), "", {}, start,
         close, false},
        {"XL_set_shutdown_callback"_row, [&] { At<SetShutdown>(4)(ctx_, nullptr); return Result(0); }, sweep::Gives(0), Silent(0), "", {}, start,
         close, false},
    });
}

// Excel telling the client site that the user hid the workbook's window or
// closed the object: the close, before the modal loop ran, shuts the session
// down, and a failing Excel call there stays inside the method Excel called.
TEST_F(SessionSweep, ClientSiteNotifications) {
    OpenKeeper();
    const auto start = [&] { StartQuietly(); };
    const auto close = [&] { CloseIfOpen(); };
    const auto book = [&] { return excel_standin::BookOf(ctx_->workbook.get()); };
    Run({
        {"IOleClientSite.OnShowWindow"_row,
         [&] { return Result(excel_standin::UserHidesWindow(*book()) ? 1 : 0); }, sweep::Gives(1), Silent(1), "", {}, start, close, false},
        {"IAdviseSink.OnClose"_row,
         [&] {
             const auto model = book();
             return Result(model && excel_standin::UserClosesObject(*model) ? 1 : 0);
         }, sweep::Gives(1),
         Silent(1), "", {}, start, close},
    });
}

}  // namespace
