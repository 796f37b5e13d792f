// The modal spreadsheet loop (interface 1, slot 7) against the stand-in host's
// event loop: what the loop is given, how it ends, and what the host's
// confirmation answer does to the part's file.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/bstr.h"
#include "support/open_session.h"

using testing_host::OpenSession;

namespace {

using ContextEntry = void (*)(XLContext*);
using NoArgumentEntry = void (*)();

// What the host's end-of-loop callback was told, per call.
std::vector<std::pair<int, int>>& ExitCalls() {
    static std::vector<std::pair<int, int>> calls;
    return calls;
}
void RecordExit(int port, int response) { ExitCalls().emplace_back(port, response); }

// A host menu item's callback: runs what the test gives it.
std::function<void()>& MenuAction() {
    static std::function<void()> action;
    return action;
}
void RunMenuAction(std::int32_t, std::int32_t) {
    if (MenuAction()) MenuAction()();
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Stands in front of the session's root storage and notes, at each Commit,
// what the part's file holds at that moment; passes every call on.
class CommitWatch final : public IStorage {
public:
    CommitWatch(platform::ComPtr<IStorage> inner, std::string part_file)
        : inner_(std::move(inner)), part_file_(std::move(part_file)) {}
    // The part file's content at each Commit, in order.
    std::vector<std::string> part_at_commit;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IStorage)) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IStorage*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override {
        part_at_commit.push_back(FileText(part_file_));
        return inner_->Commit(flags);
    }
    HRESULT STDMETHODCALLTYPE CreateStream(LPCOLESTR name, DWORD mode, DWORD r1, DWORD r2, IStream** out) override {
        return inner_->CreateStream(name, mode, r1, r2, out);
    }
    HRESULT STDMETHODCALLTYPE OpenStream(LPCOLESTR name, void* r1, DWORD mode, DWORD r2, IStream** out) override {
        return inner_->OpenStream(name, r1, mode, r2, out);
    }
    HRESULT STDMETHODCALLTYPE CreateStorage(LPCOLESTR name, DWORD mode, DWORD r1, DWORD r2, IStorage** out) override {
        return inner_->CreateStorage(name, mode, r1, r2, out);
    }
    HRESULT STDMETHODCALLTYPE OpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB exclude, DWORD r,
                                          IStorage** out) override {
        return inner_->OpenStorage(name, priority, mode, exclude, r, out);
    }
    HRESULT STDMETHODCALLTYPE CopyTo(DWORD n, const IID* exclude, SNB names, IStorage* to) override {
        return inner_->CopyTo(n, exclude, names, to);
    }
    HRESULT STDMETHODCALLTYPE MoveElementTo(LPCOLESTR name, IStorage* to, LPCOLESTR new_name, DWORD flags) override {
        return inner_->MoveElementTo(name, to, new_name, flags);
    }
    HRESULT STDMETHODCALLTYPE Revert() override { return inner_->Revert(); }
    HRESULT STDMETHODCALLTYPE EnumElements(DWORD r1, void* r2, DWORD r3, IEnumSTATSTG** out) override {
        return inner_->EnumElements(r1, r2, r3, out);
    }
    HRESULT STDMETHODCALLTYPE DestroyElement(LPCOLESTR name) override { return inner_->DestroyElement(name); }
    HRESULT STDMETHODCALLTYPE RenameElement(LPCOLESTR from, LPCOLESTR to) override {
        return inner_->RenameElement(from, to);
    }
    HRESULT STDMETHODCALLTYPE SetElementTimes(LPCOLESTR name, const FILETIME* c, const FILETIME* a,
                                              const FILETIME* m) override {
        return inner_->SetElementTimes(name, c, a, m);
    }
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override { return inner_->SetClass(clsid); }
    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) override { return inner_->SetStateBits(bits, mask); }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override { return inner_->Stat(stat, flags); }

private:
    ~CommitWatch() = default;
    platform::ComPtr<IStorage> inner_;
    std::string part_file_;
    ULONG refs_ = 0;
};

class SpreadsheetLoop : public OpenSession {
protected:
    void SetUp() override {
        OpenSession::SetUp();
        ExitCalls().clear();
        hoststub::State().exit_callback = RecordExit;
        WriteFile(part_file_, "the part as it was");
        // By default the user leaves the loop through the host.
        hoststub::State().loop_body = [this](EVT_loop_attributes_s&) { Entry<NoArgumentEntry>(1, 9)(); };
    }
    void RunLoop() { Entry<ContextEntry>(1, 7)(ctx_); }
    void Answer(int response) { hoststub::State().confirmation_responses[port_] = response; }
    std::vector<std::string> HostCallsFrom(const char* first) const {
        const auto names = hoststub::State().CallNames();
        std::vector<std::string> from;
        bool seen = false;
        for (const auto& name : names) {
            seen = seen || name == first;
            if (seen) from.push_back(name);
        }
        return from;
    }
};

}  // namespace

TEST_F(SpreadsheetLoop, OpensAndSizesTheWindowThenRunsTheHostLoopInContextSeven) {
    EVT_loop_attributes_s seen{};
    hoststub::State().loop_body = [&](EVT_loop_attributes_s& attributes) {
        seen = attributes;
        EXPECT_TRUE(ctx_->loopStarted);
        Entry<NoArgumentEntry>(1, 9)();
    };
    Answer(2);
    RunLoop();
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.Application get()",
                           L"Application.Calculation put(VT_I4 -4105)",
                           L"IOleObject.DoVerb ole(VT_I4 -2, VT_UNKNOWN object, VT_I4 0, VT_UNKNOWN null, VT_UNKNOWN null)",
                           L"Application.Height get()",
                           L"Application.Width get()",
                           L"Application.ActiveWindow get()",
                           L"Window.Width put(VT_R8 750)",
                           L"Window.Height put(VT_R8 480)",
                       }));
    EXPECT_EQ(HostCallsFrom("EVT_loop_init_attributes"),
              (std::vector<std::string>{"EVT_loop_init_attributes", "EVT_loop_enter", "EVT_loop_ask_current_context",
                                        "EVT_loop_set_return_value", "EVT_loop_leave", "SPRD_get_confirmation_response",
                                        "SPRD_get_exit_callbacks"}));
    EXPECT_EQ(hoststub::State().loop_results, std::vector<int>{1});
    EXPECT_EQ(seen.modal, 1);
    EXPECT_EQ(seen.callback_arg, ctx_);
    ASSERT_NE(seen.callback, nullptr);
    EXPECT_TRUE(World().dll.Contains(reinterpret_cast<const void*>(seen.callback)));
    EXPECT_EQ(World().excel.Excel().calculation, -4105);
    EXPECT_TRUE(ctx_->loopStarted);
}

TEST_F(SpreadsheetLoop, TheLoopCallbackShowsTheWorkbook) {
    hoststub::State().loop_body = [&](EVT_loop_attributes_s& attributes) {
        Log().Clear();
        attributes.callback(attributes.callback_arg);
        EXPECT_EQ(Calls(), std::vector<std::wstring>{
                               L"IOleObject.DoVerb ole(VT_I4 -1, VT_UNKNOWN object, VT_I4 0, VT_UNKNOWN null, VT_UNKNOWN null)"});
        Entry<NoArgumentEntry>(1, 9)();
    };
    RunLoop();
    EXPECT_TRUE(Book().shown);
}

TEST_F(SpreadsheetLoop, TheConfirmationAnswerDecidesWhetherThePartFileIsReplaced) {
    const struct {
        int response;
        bool replaced;
    } cases[] = {{1, true}, {2, false}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        WriteFile(part_file_, "the part as it was");
        ExitCalls().clear();
        Answer(c.response);
        RunLoop();
        const std::string working = FileText(platform::WideToAnsi(ctx_->workingFile));
        ASSERT_FALSE(working.empty());
        EXPECT_EQ(FileText(part_file_), c.replaced ? working : "the part as it was");
        EXPECT_EQ(ExitCalls(), (std::vector<std::pair<int, int>>{{port_, c.response}}));
    }
    EXPECT_TRUE(Boxes().empty()) << HostLog();
}

// The working copy is held open: its root is committed, so that what the
// storage still buffers reaches the file, before the file is copied.
TEST_F(SpreadsheetLoop, TheWorkingCopyIsCommittedBeforeItIsCopiedOverThePart) {
    const platform::ComPtr<CommitWatch> watch(new CommitWatch(ctx_->rootStorage, part_file_));
    ctx_->rootStorage = platform::ComPtr<IStorage>(watch.get());
    Answer(1);
    RunLoop();
    EXPECT_EQ(watch->part_at_commit, std::vector<std::string>{"the part as it was"});
    EXPECT_EQ(FileText(part_file_), FileText(platform::WideToAnsi(ctx_->workingFile)));
}

TEST_F(SpreadsheetLoop, KeepingTheEditsOfAPartWithoutFileCopiesNothing) {
    hoststub::State().filenames[port_] = "";
    Answer(1);
    RunLoop();
    EXPECT_EQ(FileText(part_file_), "the part as it was");
    EXPECT_EQ(ExitCalls(), (std::vector<std::pair<int, int>>{{port_, 1}}));
}

TEST_F(SpreadsheetLoop, WithoutAnExitCallbackTheLoopReturnsQuietly) {
    hoststub::State().exit_callback = nullptr;
    Answer(1);
    RunLoop();
    EXPECT_NE(FileText(part_file_), "the part as it was");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

TEST_F(SpreadsheetLoop, AFailedCopyIsReportedAndKeepsTheWorkingCopyAndSkipsTheExitCallback) {
    const std::string unreachable = World().PartPath("no such folder\\part.prt");
    hoststub::State().filenames[port_] = unreachable;
    Answer(1);
    RunLoop();
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Excel automation error");
    EXPECT_EQ(boxes[0].text, L"COM error code 80004005");
    EXPECT_TRUE(ExitCalls().empty());
    const std::string working = platform::WideToAnsi(ctx_->workingFile);
    EXPECT_NE(HostLog().find("they are kept in " + working + "\n"), std::string::npos) << HostLog();
    EXPECT_NE(HostLog().find("SHEETLNK: caught com error 80004005 at"), std::string::npos);
    // The working copy outlives the session.
    const std::wstring kept = ctx_->workingFile;
    World().Close(port_);
    port_ = 0;
    EXPECT_TRUE(FileExists(kept));
    DeleteFileW(kept.c_str());
}

TEST_F(SpreadsheetLoop, TheLoopEndsWhenExcelHidesTheWorkbooksWindow) {
    hoststub::State().loop_body = [&](EVT_loop_attributes_s&) {
        EXPECT_TRUE(excel_standin::UserHidesWindow(Book()));
    };
    Answer(2);
    RunLoop();
    EXPECT_EQ(hoststub::State().loop_results, std::vector<int>{1});
    EXPECT_EQ(ExitCalls(), (std::vector<std::pair<int, int>>{{port_, 2}}));
}

TEST_F(SpreadsheetLoop, AFailureWhileSizingTheWindow) {
    Log().FailCall(L"Width", 1, 0x800A03EC, L"Unable to set the Width property", L"Window");
    Answer(2);
    RunLoop();
#ifdef SHEETLNK_LEGACY
    // One catch frame for the whole entry: reported, and no loop.
    EXPECT_EQ(hoststub::State().CountOf("EVT_loop_enter"), 0);
    EXPECT_TRUE(ExitCalls().empty());
    EXPECT_NE(HostLog().find("SHEETLNK: caught com error 800a03ec at SPRDDisp:"), std::string::npos);
#else
    // Ignored: the loop runs all the same, with no message.
    EXPECT_EQ(hoststub::State().CountOf("EVT_loop_enter"), 1);
    EXPECT_EQ(ExitCalls(), (std::vector<std::pair<int, int>>{{port_, 2}}));
    EXPECT_EQ(HostLog(), "");
#endif
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SpreadsheetLoop, AFailedSetUpIsReportedAndNoLoopRuns) {
    Log().FailCall(L"Calculation", 1, 0x800A01A8, L"Calculation refused");
    RunLoop();
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Calculation refused");
    EXPECT_EQ(hoststub::State().CountOf("EVT_loop_enter"), 0);
    EXPECT_TRUE(ExitCalls().empty());
    EXPECT_FALSE(ctx_->loopStarted);
}

TEST_F(SpreadsheetLoop, ShowingTheSpreadsheetSetsUpTheWindowWithoutALoopAndReportsASizingFailure) {
    Entry<ContextEntry>(1, 8)(ctx_);
    EXPECT_EQ(Calls().size(), 8u);
    EXPECT_EQ(Log().Count(L"Application", L"Workbook"), 1u) << "the Application is fetched once";
    EXPECT_EQ(Book().window->width, 750);
    EXPECT_EQ(Book().window->height, 480);
    Log().FailCall(L"Height", 1, 0x800A01A8, L"Unable to set the Height property", L"Window");
    Entry<ContextEntry>(1, 8)(ctx_);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Unable to set the Height property");
    EXPECT_EQ(hoststub::State().CountOf("EVT_loop_enter"), 0);
    EXPECT_FALSE(ctx_->loopStarted);
}

// The user merges another part's spreadsheet through a host menu item while
// the loop runs: the merge opens and closes that part's object, and its
// client site leaves the running loop alone.
TEST_F(SpreadsheetLoop, AMergeFromAHostMenuLeavesTheRunningLoopAlone) {
    const std::string other = World().PartPath("other.prt");
    {
        const int port = World().Start(other, true);
        ASSERT_GT(port, 0);
        ASSERT_EQ(Entry<int (*)(XLContext*)>(0, 9)(World().Context(port)), 0);
        World().Close(port);
    }
    using AddMenuItem = int (*)(XLContext*, int, const char*, XL_menu_callback_t, int, int, int);
    ASSERT_GT(Entry<AddMenuItem>(2, 12)(ctx_, 1, "Merge", RunMenuAction, 0, 0, 0), 0);
    const auto item = World().excel.Excel().CommandBar(L"Worksheet Menu Bar")->controls.at(0)->controls.back();
    int merged = -1;
    MenuAction() = [&] {
        using MergePart = int (*)(XLContext*, const char*, int, int);
        merged = Entry<MergePart>(0, 12)(ctx_, other.c_str(), 1, 0);
    };
    hoststub::State().loop_body = [&](EVT_loop_attributes_s&) {
        EXPECT_EQ(excel_standin::ClickControl(World().excel.Excel(), *item), S_OK);
        EXPECT_EQ(merged, 1);
        EXPECT_FALSE(hoststub::State().loop_stack.back().ended) << "the merged part's object ended the loop";
        Entry<NoArgumentEntry>(1, 9)();
    };
    Answer(2);
    RunLoop();
    MenuAction() = nullptr;
    EXPECT_EQ(hoststub::State().loop_results, std::vector<int>{1});
    EXPECT_EQ(ExitCalls(), (std::vector<std::pair<int, int>>{{port_, 2}}));
    EXPECT_TRUE(Boxes().empty()) << HostLog();
}
