// Records and scalar types shared with the host libraries.
#pragma once
#include <cstddef>
#include <cstdint>

// Ids that the host's spreadsheet port uses; both are plain 32-bit values.
using XS_application_id_t = std::int32_t;
using SPRD_itf_id_t = std::int32_t;
using EVT_event_context_t = std::int32_t;

// An entry of a host interface table. Entries have their own signatures; the
// host casts each slot back to the signature that its contract gives.
using SPRD_entry_t = void (*)();

// The host's selection record; the DLL only ever passes NULL for it.
struct QVUI_selection_s;

// Loop attributes filled by EVT_loop_init_attributes. The DLL sets the flag in
// the second 32-bit word, the callback in the third and its argument in the
// fourth; the rest is the host's.
using EVT_loop_callback_t = void (*)(void*);
struct EVT_loop_attributes_s {
    std::int32_t kind;
    std::uint8_t modal;
    std::uint8_t reserved_flags[3];
    EVT_loop_callback_t callback;
    void* callback_arg;
    std::int32_t reserved[8];
};

// Screen dimensions as the host's graphics library reports them (40 bytes).
struct WINDOW_SYS_screen_dimensions_s {
    double width_in;
    double height_in;
    std::uint8_t reserved[16];
    std::int32_t width_px;
    std::int32_t height_px;
};

static_assert(sizeof(WINDOW_SYS_screen_dimensions_s) == 40);
static_assert(offsetof(WINDOW_SYS_screen_dimensions_s, width_in) == 0);
static_assert(offsetof(WINDOW_SYS_screen_dimensions_s, height_in) == 8);
static_assert(offsetof(WINDOW_SYS_screen_dimensions_s, width_px) == 32);
static_assert(offsetof(WINDOW_SYS_screen_dimensions_s, height_px) == 36);
static_assert(offsetof(EVT_loop_attributes_s, modal) == 4);
#if defined(__i386__)
static_assert(offsetof(EVT_loop_attributes_s, callback) == 8);
static_assert(offsetof(EVT_loop_attributes_s, callback_arg) == 12);
#endif

// Exit callbacks of a port: the confirmation callback returns the user's answer
// (2 refuses a close); the end-of-loop callback learns the loop's response.
using SPRD_confirm_callback_t = int (*)(int port);
using SPRD_exit_callback_t = void (*)(int port, int response);

// A host menu callback: called with the data and the tag it was registered with.
using XL_menu_callback_t = void (*)(std::int32_t data, std::int32_t tag);
// The host's shutdown callback of a session.
using XL_shutdown_callback_t = void (*)();
