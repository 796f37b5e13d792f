// Every slot of the nine host tables: its interface, its slot, the entry the
// DLL registers there and the entry's name. For tests that link the DLL's
// code (IN_PROCESS).
#pragma once

#include "host_slot_list.h"
#include "shared/HostMemory.h"
#include "session/SPRDCreate.h"
#include "session/SPRDDisp.h"
#include "shared/SPRDInterface.h"
#include "session/SPRDUtil.h"
#include "callbacks/SPRDMenu.h"
#include "content/SPRDCell.h"
#include "content/SPRDConvert.h"
#include "content/SPRDGraph.h"
#include "content/SPRDRange.h"
#include "content/SPRDWkbk.h"
#include "content/SPRDWksht.h"

namespace testing_host {

struct HostSlot {
    int itf;
    int slot;
    SPRD_entry_t entry;
    const char* name;
};

#define SLOT(itf, slot, entry) {itf, slot, SPRD_slot(entry), #entry},

inline const HostSlot kHostSlots[] = {SHEETLNK_HOST_SLOTS(SLOT)};

#undef SLOT

}  // namespace testing_host
