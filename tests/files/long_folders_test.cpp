// Files written beside a target in a long folder: the new file gets a unique
// name from Windows in a buffer of MAX_PATH characters, which holds a folder
// of up to MAX_PATH - 14 characters. Up to that length the save writes its
// target; beyond it the save is refused before Windows is asked, as not every
// platform refuses such a folder itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "file_helpers.h"
#include "support/message_boxes.h"
#include "support/session_world.h"

using testing_host::SessionWorld;
using namespace files_test;

namespace {

using SaveToPart = int (*)(XLContext*);
using ConvertExcel = int (*)(const char*, const char*, unsigned char);

constexpr std::size_t kLongestFolder = MAX_PATH - 14;

// A folder of exactly `length` characters below `base`, made of nested
// folders, created when asked.
std::string FolderOfLength(const std::string& base, std::size_t length, bool create) {
    std::string folder = base;
    while (folder.size() < length) {
        const std::size_t remaining = length - folder.size();
        std::size_t part = std::min<std::size_t>(100, remaining - 1);
        if (remaining - 1 - part == 1) --part;  // leave room for one more "\x"
        folder += "\\" + std::string(part, 'd');
        if (create) CreateDirectoryA(folder.c_str(), nullptr);
    }
    return folder;
}

struct Case {
    std::size_t length;  // of the folder
    bool exists;
    bool written;
};
// The longest folder, one character more, and far more.
const Case kCases[] = {{kLongestFolder, true, true}, {kLongestFolder + 1, true, false}, {600, false, false}};

std::string TestFolder(const SessionWorld& world) {
    const std::string any = world.PartPath("x");
    return any.substr(0, any.find_last_of('\\'));
}

TEST(LongFolders, APartIsSavedInAFolderUpToTheLongestAndRefusedBeyondIt) {
    SessionWorld world;
    const int port = world.Start(world.PartPath("start.prt"), true);
    ASSERT_GT(port, 0) << hoststub::State().log;
    const std::string base = TestFolder(world);
    ASSERT_LT(base.size() + 2, kLongestFolder);
    const std::string started_as = hoststub::State().filenames[port];
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.length);
        const std::string folder = FolderOfLength(base, c.length, c.exists);
        ASSERT_EQ(folder.size(), c.length);
        const std::string part = folder + "\\p.prt";
        hoststub::State().filenames[port] = part;
        EXPECT_EQ(world.dll.Entry<SaveToPart>(0, 9)(world.Context(port)), c.written ? 0 : 1);
        EXPECT_EQ(Exists(part), c.written);
        if (c.exists) {
            EXPECT_EQ(TemporaryFilesIn(folder), 0);
        }
        DeleteFileA(part.c_str());
    }
    hoststub::State().filenames[port] = started_as;
    world.Close(port);
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

// The conversion's storage save: refused beyond the longest folder, reported,
// and its Excel still quit.
TEST(LongFolders, AConversionWritesInAFolderUpToTheLongestAndIsRefusedBeyondIt) {
    SessionWorld world;
    auto book = Workbook({L"Data"});
    book->sheets[0]->Set(1, 1, CellValue::Number(8));
    const std::string xls = world.PartPath("book.xls");
    ASSERT_TRUE(WriteWorkbookFile(xls, *book));
    const std::string base = TestFolder(world);
    std::size_t instances = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.length);
        const std::string folder = FolderOfLength(base, c.length, c.exists);
        ASSERT_EQ(folder.size(), c.length);
        const std::string target = folder + "\\c.prt";
        const std::size_t boxes = testing_host::MessageBoxesSeen().size();
        EXPECT_EQ(world.dll.Entry<ConvertExcel>(8, 1)(target.c_str(), xls.c_str(), 1), c.written ? 1 : 0);
        EXPECT_EQ(Exists(target), c.written);
        EXPECT_EQ(testing_host::MessageBoxesSeen().size(), boxes + (c.written ? 0 : 1));
        if (c.exists) {
            EXPECT_EQ(TemporaryFilesIn(folder), 0);
        }
        ASSERT_EQ(world.excel.PrivateInstances().size(), ++instances);
        EXPECT_TRUE(world.excel.PrivateInstances().back()->quit);
        DeleteFileA(target.c_str());
    }
}

}  // namespace
