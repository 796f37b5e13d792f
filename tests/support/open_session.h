// A gtest fixture with one session open on a new part against the stand-in
// Excel: entries are called through the host's tables, and what reached Excel
// is read from its call log (cleared once the session has started).
//
// Tests using it change the Wine prefix's registry: give them LOCK registry.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "message_boxes.h"
#include "session_world.h"

namespace testing_host {

class OpenSession : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An entry of the DLL's table for interface itf.
    template <class F>
    F Entry(int itf, int slot) const {
        return world_.dll.Entry<F>(itf, slot);
    }

    // The session's workbook and its sheets in the stand-in's model.
    excel_standin::WorkbookModel& Book() const { return *book_; }
    excel_standin::SheetModel& Sheet(int index) const { return *book_->sheets.at(index - 1); }
    excel_standin::SheetModel& ActiveSheet() const { return *book_->active_sheet; }
    excel_standin::CallLog& Log() const { return world_.excel.Log(); }
    // The calls that reached Excel since the log was last cleared.
    std::vector<std::wstring> Calls() const { return Log().Lines(); }
    // Message boxes shown since the session started.
    std::vector<MessageBoxSeen> Boxes() const;
    // Log lines the host was given since the session started.
    std::string HostLog() const;

    // A text the DLL allocated for the host, taken over and freed; "<null>" for NULL.
    static std::string TakeHostText(char* text);

    SessionWorld& World() { return world_; }

    SessionWorld world_;
    int port_ = 0;
    XLContext* ctx_ = nullptr;
    std::string part_file_;

private:
    std::shared_ptr<excel_standin::WorkbookModel> book_;
    std::size_t boxes_before_ = 0;
    std::size_t log_before_ = 0;
};

}  // namespace testing_host
