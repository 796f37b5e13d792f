// The fault sweep over interface 0, the session entries: each run starts a
// session of its own (quietly, when the start is not what is swept), and
// after each run nothing may be held: no reference on Excel's objects and
// no host block, once the session is gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "fault_sweep.h"
#include "support/session_world.h"

using sweep::AtMostOnce;
using sweep::Fails;
using sweep::Result;
using sweep::Row;
using sweep::Silent;

namespace {

class SessionSweep : public testing::Test {
protected:
    void SetUp() override {
        world_ = std::make_unique<testing_host::SessionWorld>();
        part_ = world_->PartPath("part.prt");
        kept_ = testing_host::Held::Now();
    }
    void TearDown() override {
        world_.reset();
        EXPECT_TRUE(testing_host::HoldsNothing());
    }
    void Run(const std::vector<Row>& rows) {
        sweep::FaultSweep::RunTable(world_->excel.Log(), kept_, rows);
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
};

using ContextEntry = void (*)(XLContext*);
using Quit = int (*)(XLContext*);
using IsOpen = int (*)(XLContext*);
using IsSessionOpen = bool (*)(XLContext*);
using SaveToPart = int (*)(XLContext*);
using SetShutdown = void (*)(XLContext*, XL_shutdown_callback_t);

// A failure inside the start either ends it with a step code, or is one the
// start lets pass (the add-in links, the re-protection, the window) and the
// session runs; neither reports in a box, and neither leaks.
TEST_F(SessionSweep, StartApplication) {
    Run({
        {"XL_start_application",
         [&] {
             const int port = world_->Start(part_, true);
             if (port > 0) {
                 port_ = port;
                 ctx_ = world_->Context(port);
             }
             return Result(port > 0 ? 1 : port);
         },
         Silent(sweep::kAnyResult), "", {}, {}, [&] { CloseIfOpen(); }},
    });
}

TEST_F(SessionSweep, CloseSessionAndShutdown) {
    const auto start = [&] { StartQuietly(); };
    const auto close = [&] { CloseIfOpen(); };
    Run({
        {"XL_close_session", [&] { At<ContextEntry>(3)(ctx_); Forget(); return Result(0); }, AtMostOnce(0), "", {}, start,
         close},
        {"XL_shutdown", [&] { At<ContextEntry>(6)(ctx_); Forget(); return Result(0); }, AtMostOnce(0), "", {}, start, close},
    });
}

TEST_F(SessionSweep, QuitSaveAndQueries) {
    const auto start = [&] { StartQuietly(); };
    const auto close = [&] { CloseIfOpen(); };
    Run({
        {"XL_quit", [&] { return Result(At<Quit>(2)(ctx_)); }, Silent(0), "", {}, start, close},
        {"XL_save_to_part", [&] { return Result(At<SaveToPart>(9)(ctx_)); }, Silent(1), "", {}, start, close},
        {"XL_is_open", [&] { return Result(At<IsOpen>(5)(ctx_)); }, Silent(1), "", {}, start, close, false},
        {"XL_is_session_open", [&] { return Result(At<IsSessionOpen>(14)(ctx_)); }, Silent(1), "", {}, start, close, false},
        {"XL_set_shutdown_callback", [&] { At<SetShutdown>(4)(ctx_, nullptr); return Result(0); }, Silent(0), "", {}, start,
         close, false},
    });
}

// Excel telling the client site that the user hid the workbook's window or
// closed the object: the close, before the modal loop ran, shuts the session
// down, and a failing Excel call there stays inside the method Excel called.
TEST_F(SessionSweep, ClientSiteNotifications) {
    const auto start = [&] { StartQuietly(); };
    const auto close = [&] { CloseIfOpen(); };
    const auto book = [&] { return excel_standin::BookOf(ctx_->workbook.get()); };
    Run({
        {"IOleClientSite.OnShowWindow",
         [&] { return Result(excel_standin::UserHidesWindow(*book()) ? 1 : 0); }, Silent(1), "", {}, start, close, false},
        {"IAdviseSink.OnClose",
         [&] {
             const auto model = book();
             return Result(model && excel_standin::UserClosesObject(*model) ? 1 : 0);
         },
         Silent(1), "", {}, start, close},
    });
}

}  // namespace
