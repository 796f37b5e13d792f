// The stand-in host's shared state: a record of every call made into the host
// libraries, and the answers a test scripts for them.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hostapi/host_types.h"

#ifdef HOSTLIB_BUILDING_STATE
#define HOSTSTATE_API __declspec(dllexport)
#else
#define HOSTSTATE_API __declspec(dllimport)
#endif

namespace hoststub {

struct Call {
    std::string function;
    std::vector<std::string> args;
};

// Slot counts of the nine host interface tables, by interface id: the host's
// binary contract (a table carries no terminator).
inline constexpr std::array<int, 9> kSlotCounts = {15, 23, 15, 10, 10, 16, 10, 20, 2};

struct Registration {
    XS_application_id_t app;
    SPRD_itf_id_t itf;
    const SPRD_entry_t* table;
    std::vector<SPRD_entry_t> slots;  // the table as it stood when it was registered
};

struct Port {
    XS_application_id_t app = 0;
    std::string part_file;
    void* context = nullptr;
    bool deleted = false;
};

struct HOSTSTATE_API HostState {
    // What the DLL did.
    std::vector<Call> calls;
    std::vector<Registration> registrations;
    // What the host found wrong with a table when it was registered: an
    // unknown interface id, an empty slot, a slot outside the table's module.
    std::vector<std::string> registration_faults;
    std::map<int, Port> ports;
    std::string log;                // everything written through ERROR_lprintf
    std::string syslog_text;        // everything written to TMZ::syslog
    std::set<void*> live_blocks;    // SM_alloc blocks not yet freed
    std::map<void*, std::size_t> live_block_sizes;  // the size each of them was asked for

    // What the host answers.
    int next_port = 1;
    std::map<int, std::string> filenames;              // SPRD_get_filename, "" when absent
    std::map<int, int> confirmation_responses;         // SPRD_get/set_confirmation_response
    SPRD_confirm_callback_t confirm_callback = nullptr;  // SPRD_get_exit_callbacks
    SPRD_exit_callback_t exit_callback = nullptr;
    std::map<std::string, std::string> environment;    // ENV_translate_variable
    WINDOW_SYS_screen_dimensions_s screen{};           // WINDOW_SYS_ask_screen_dimensions
    int part_units = 1;                                 // SPRD_get_part_units
    // SM_alloc: the next sm_alloc_failures calls return NULL (and record the
    // size asked for), as a host out of memory does.
    int sm_alloc_failures = 0;

    // The evaluators behind the worksheet functions (SPRD_rfn_*, SPRD_geom_expr_eval).
    // Each returns evaluator_results[its name], 0 when absent, and fills its
    // outputs only when it returns 0. Texts are cut to the buffer sizes of the
    // host's contract; record fields are filled as strncpy does (no terminator
    // when the text fills the field). List nodes and grids come from SM_alloc.
    std::map<std::string, int> evaluator_results;
    // A host that, when an evaluator fails, leaves a block of its own in the
    // out pointer (which it frees itself): SPRD_rfn_evalcrv and
    // SPRD_rfn_evalsrf then write such a block there. SM_free records a block
    // it never handed out and frees nothing.
    bool evaluators_leave_output_on_failure = false;
    std::array<double, 3> point{};                      // SPRD_rfn_point
    std::string expression_type;                        // SPRD_rfn_exprval: type text
    double expression_number = 0;                       //   the number (the legacy build's value)
    std::string expression_value_text;                  //   value text
    std::string expression_text;                        // SPRD_rfn_qvexpr
    double arc_length = 0;                              // SPRD_rfn_arclen
    double attribute_number = 0;                        // SPRD_rfn_qvattr
    std::string attribute_text;
    struct Component {
        std::string name;
        int count;
    };
    std::vector<Component> components;                  // SPRD_rfn_components
    std::vector<std::array<std::string, 2>> attributes; // SPRD_rfn_allattr: title, value
    std::vector<std::array<std::string, 4>> name_entries; // SPRD_rfn_qvnames
    std::vector<std::array<double, 13>> curve_points;   // SPRD_rfn_evalcrv
    // SPRD_rfn_evalsrf: the grid's origin and steps, and the value at row j, column k.
    double surface_u_start = 0, surface_v_start = 0, surface_u_step = 1, surface_v_step = 1;
    std::function<double(int j, int k)> surface_value;
    std::array<double, 47> mass_properties{};           // SPRD_rfn_mass3d
    int mass_status = 0;
    double geometric_value = 0;                         // SPRD_geom_expr_eval

    // The modal loop: EVT_loop_enter pushes its context and runs loop_body;
    // EVT_loop_set_return_value ends the innermost loop.
    struct LoopFrame {
        EVT_event_context_t context;
        bool ended;
        std::size_t result_index;
    };
    std::function<void(EVT_loop_attributes_s&)> loop_body;
    std::vector<LoopFrame> loop_stack;   // a test may push a frame to pose as a running loop
    std::vector<int> loop_results;       // per loop entered, in order: the value it ended with, -1 if never

    // A test's hook, run by every recorded host call before it answers; it
    // may throw, as the host's functions do when they fail.
    std::function<void(const std::string& function)> on_call;

    // Forgets every record and answer (registrations included).
    void Reset();
    // Reports every live SM_alloc block whose end guard has been written.
    void CheckBlockGuards() const;
    // Number of recorded calls of a function.
    int CountOf(const std::string& function) const;
    // Names of the recorded calls, in order.
    std::vector<std::string> CallNames() const;
};

// The stand-in host's allocators (SM_alloc and the allocator pair a test
// hands the DLL) put a guard of this many known bytes after every block, so
// that a write past a block's end is seen when the block is freed or checked.
inline constexpr std::size_t kBlockGuardBytes = 16;
// A block of size bytes with its guard after it (malloc'd: std::free frees
// it); NULL when there is no memory.
HOSTSTATE_API void* AllocateGuarded(std::size_t size);
// Whether the guard after a block of size bytes is as it was handed out.
HOSTSTATE_API bool GuardIntact(const void* block, std::size_t size);
// A fault found in the host's memory: handed to the installed handler (a test
// program fails the running test with it) and kept until taken.
HOSTSTATE_API void ReportMemoryFault(const std::string& fault);
using MemoryFaultHandler = void (*)(const std::string& fault);
HOSTSTATE_API void SetMemoryFaultHandler(MemoryFaultHandler handler);
HOSTSTATE_API std::vector<std::string> TakeMemoryFaults();

HOSTSTATE_API HostState& State();
HOSTSTATE_API void Record(std::string function, std::vector<std::string> args = {});
HOSTSTATE_API std::string PointerText(const void* p);

}  // namespace hoststub

#if defined(SHEETLNK_LEGACY) && !defined(HOSTLIB_BUILDING_SYS)
// Raises a host error the legacy way, into the innermost installed handler.
extern "C" __declspec(dllimport) void HOSTSTUB_raise_error(int code);
#endif
