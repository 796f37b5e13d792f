// Every slot of the nine host tables has a row in this program's fault
// sweeps. The rows are those compiled into the program, each listed by its
// name as the program starts ("XL_set_axis"_row, "XL_set_axis (set)"_row), so
// that a row commented out, or left out of this build by its conditions,
// does not count. The slots are the catalogue that HostTables checks against
// the tables the DLL registers.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fault_sweep.h"
#include "standin/host/host_state.h"
#include "support/host_slot_list.h"

namespace {

struct SlotName {
    int itf;
    int slot;
    const char* name;
};

#define SLOT(itf, slot, entry) {itf, slot, #entry},
const SlotName kSlotNames[] = {SHEETLNK_HOST_SLOTS(SLOT)};
#undef SLOT

// A row's entry: its name up to a blank.
std::string EntryOf(const std::string& row) { return row.substr(0, row.find(' ')); }

TEST(SweepCoverage, EverySlotOfTheNineTablesHasACompiledSweepRow) {
    int catalogued[9] = {};
    for (const SlotName& s : kSlotNames) ++catalogued[s.itf];
    for (int itf = 0; itf < 9; ++itf) EXPECT_EQ(catalogued[itf], hoststub::kSlotCounts[itf]) << "interface " << itf;

    // Rows of the COM methods Excel calls are named by their interfaces.
    std::set<std::string> swept;
    for (const std::string& row : sweep::CompiledRows()) swept.insert(EntryOf(row));
    std::string missing;
    for (const SlotName& s : kSlotNames)
        if (!swept.count(s.name))
            missing += "  " + std::to_string(s.itf) + "." + std::to_string(s.slot) + " " + s.name + "\n";
    EXPECT_EQ(missing, "") << "slots without a sweep row in this build:\n" << missing;
}

}  // namespace
