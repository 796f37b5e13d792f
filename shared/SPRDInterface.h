// Registers one host interface table with the host's spreadsheet port.
#pragma once
#include "hostapi/host_types.h"
#include "session/XLContext.h"

// Application id under which the tables are registered.
inline constexpr XS_application_id_t kSheetlnkApplicationId = 1;

class SPRDInterface {
public:
    SPRDInterface(SPRD_itf_id_t itf, const SPRD_entry_t* table);
    // The host keeps the table for the life of the process: nothing is unregistered.
    virtual ~SPRDInterface() = default;
    SPRDInterface(const SPRDInterface&) = delete;
    SPRDInterface& operator=(const SPRDInterface&) = delete;
};

// A table slot from an entry of any signature; the host casts it back. An
// entry that takes a session is reached through XL__held_entry, which holds
// the session for the entry's whole length (session/XLContext.h). A macro,
// so that a table of slots is a constant initializer: the tables are
// declared constinit and so sit filled in read-only data before any code of
// the DLL runs, whatever the order of the static constructors.
#define SPRD_slot(entry) reinterpret_cast<SPRD_entry_t>(&XL__held_entry<&(entry)>::Call)
