// Every slot of the nine host tables has a row in a fault sweep. The rows
// are read from the sweep tables' sources (every tests/sweep/sweep_*_test.cpp,
// whichever file a row is in): a row begins with its entry's name as a text,
// {"XL_set_axis" or {"XL_set_axis (set)". The slots come from the tables the
// DLL registered, named by the entries linked into this test.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/host_slots.h"
#include "support/host_world.h"

namespace {

// The sweep tables' source files, as Wine sees the source tree.
std::vector<std::string> SweepSources() {
    const std::string folder = std::string("Z:") + SHEETLNK_SOURCE_DIR + "/tests/sweep/";
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "sweep_*_test.cpp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do files.push_back(folder + found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return files;
}

// The entries the rows of a source name: the row's text up to a blank.
std::set<std::string> RowEntries(const std::string& source) {
    static const std::regex row(R"re(\{"([A-Za-z_][A-Za-z0-9_]*)[ "])re");
    std::set<std::string> entries;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), row); it != std::sregex_iterator(); ++it)
        entries.insert((*it)[1].str());
    return entries;
}

TEST(SweepCoverage, EverySlotOfTheNineTablesHasASweepRow) {
    // The catalogue names every slot the DLL registered.
    int catalogued[9] = {};
    for (const auto& s : testing_host::kHostSlots) {
        const hoststub::Registration* registration = nullptr;
        for (const auto& r : hoststub::State().registrations)
            if (r.itf == s.itf) registration = &r;
        ASSERT_NE(registration, nullptr) << "interface " << s.itf;
        ASSERT_LT(s.slot, static_cast<int>(registration->slots.size()));
        EXPECT_EQ(registration->table[s.slot], s.entry) << s.itf << "." << s.slot << " is not " << s.name;
        ++catalogued[s.itf];
    }
    for (int itf = 0; itf < 9; ++itf) EXPECT_EQ(catalogued[itf], testing_host::kSlotCounts[itf]) << "interface " << itf;

    const std::vector<std::string> files = SweepSources();
    ASSERT_GE(files.size(), 4u) << "the sweep sources were not found under " << SHEETLNK_SOURCE_DIR;
    std::set<std::string> swept;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::set<std::string> entries = RowEntries(source);
        swept.insert(entries.begin(), entries.end());
    }

    std::string missing;
    for (const auto& s : testing_host::kHostSlots)
        if (!swept.count(s.name))
            missing += "  " + std::to_string(s.itf) + "." + std::to_string(s.slot) + " " + s.name + "\n";
    EXPECT_EQ(missing, "") << "slots without a sweep row:\n" << missing;
}

}  // namespace
