// Saving the session's workbook into its part: the new storage is written
// beside the part and replaces it only as a whole.
#include <gtest/gtest.h>

#include <string>

#include "file_helpers.h"
#include "session/XLContext.h"
#include "support/message_boxes.h"
#include "support/session_world.h"

using testing_host::SessionWorld;
using namespace files_test;

namespace {

using SaveToPart = int (*)(XLContext*);

// Files named qvx*.tmp in the folder of a file.
int TemporaryFilesBeside(const std::string& file) { return TemporaryFilesIn(file.substr(0, file.find_last_of('\\'))); }

// Another program holds the part open, so that the new file cannot take its
// place: the part keeps its old contents, and the new file beside it goes.
TEST(PartSave, AReplacementThatFailsLeavesThePartWholeAndNoFileBesideIt) {
    SessionWorld world;
    const std::string part = world.PartPath("held.prt");
    const int port = world.Start(part, true);
    ASSERT_GT(port, 0) << hoststub::State().log;
    const auto save = world.dll.Entry<SaveToPart>(0, 9);
    auto& book = *excel_standin::BookOf(world.Context(port)->workbook.get());
    book.sheets[0]->Set(1, 1, CellValue::Number(1));
    ASSERT_EQ(save(world.Context(port)), 0);
    const std::string before = ReadBytes(part);
    ASSERT_FALSE(before.empty());

    book.sheets[0]->Set(1, 1, CellValue::Number(2));
    HANDLE held = CreateFileW(Wide(part).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(save(world.Context(port)), 1);
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(part), before);
    EXPECT_EQ(TemporaryFilesBeside(part), 0);
    const auto kept = ReadPartFile(part);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->sheets.at(0)->ValueAt(1, 1), CellValue::Number(1));

    // Once the part is free again, the next save replaces it.
    EXPECT_EQ(save(world.Context(port)), 0);
    const auto saved = ReadPartFile(part);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->sheets.at(0)->ValueAt(1, 1), CellValue::Number(2));
    EXPECT_EQ(TemporaryFilesBeside(part), 0);
    world.Close(port);
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

}  // namespace
