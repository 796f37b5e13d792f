#include "open_session.h"

#include <algorithm>
#include <cstdlib>

namespace testing_host {

void OpenSession::SetUp() {
    part_file_ = world_.PartPath("part.prt");
    port_ = world_.Start(part_file_, true);
    ASSERT_GT(port_, 0) << hoststub::State().log;
    ctx_ = world_.Context(port_);
    ASSERT_NE(ctx_, nullptr);
    book_ = excel_standin::BookOf(ctx_->workbook.get());
    ASSERT_NE(book_, nullptr);
    ASSERT_FALSE(book_->sheets.empty());
    Log().Clear();
    boxes_before_ = MessageBoxesSeen().size();
    log_before_ = hoststub::State().log.size();
}

void OpenSession::TearDown() {
    book_.reset();
    if (port_ > 0) world_.Close(port_);
    // The blocks the test left live, checked while it still runs.
    CheckHostBlockGuards();
}

std::vector<MessageBoxSeen> OpenSession::Boxes() const {
    const auto& all = MessageBoxesSeen();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(boxes_before_, all.size())), all.end()};
}

std::string OpenSession::HostLog() const { return hoststub::State().log.substr(std::min(log_before_, hoststub::State().log.size())); }

std::string OpenSession::TakeHostText(char* text) {
    if (!text) return "<null>";
    std::string copy(text);
    HostHeap::Free(text);
    return copy;
}

}  // namespace testing_host
