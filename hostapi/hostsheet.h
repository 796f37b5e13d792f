// The host's spreadsheet port library (libhostsheet; libhostcore in the legacy build).
#pragma once
#include "host_export.h"
#include "host_types.h"

#ifdef HOSTLIB_BUILDING_SHEET
#define HOSTSHEET_API HOST_DLLEXPORT
#else
#define HOSTSHEET_API HOST_DLLIMPORT
#endif

HOST_LINKAGE HOSTSHEET_API void SPRD_register_interface(XS_application_id_t app, SPRD_itf_id_t itf,
                                                        const SPRD_entry_t* table);
HOST_LINKAGE HOSTSHEET_API int SPRD_create_port(XS_application_id_t app, const char* part_file, void* context);
HOST_LINKAGE HOSTSHEET_API void SPRD_delete_port(int port);
HOST_LINKAGE HOSTSHEET_API const char* SPRD_get_filename(int port);
HOST_LINKAGE HOSTSHEET_API int SPRD_get_confirmation_response(int port);
HOST_LINKAGE HOSTSHEET_API void SPRD_set_confirmation_response(int port, int response);
HOST_LINKAGE HOSTSHEET_API void SPRD_get_exit_callbacks(int port, SPRD_confirm_callback_t* confirm,
                                                        SPRD_exit_callback_t* on_exit);
HOST_LINKAGE HOSTSHEET_API int SPRD_get_part_units();

// Records the host's evaluators return. Lists are singly linked, every node a
// block of the host's allocator (SM_alloc), released by the caller with SM_free.

// One component of the part.
struct SPRD_comps_t {
    char name[136];
    std::int32_t count;
    SPRD_comps_t* next;
};

// One attribute: its title and its value as text.
struct SPRD_attrs_t {
    char title[51];
    char value[21];
    SPRD_attrs_t* next;
};

// One entry of four texts.
struct SPRD_names_t {
    char text1[81];
    char text2[30];
    char text3[30];
    char text4[31];
    SPRD_names_t* next;
};

// One curve evaluation: d[0] the parameter, d[1] to d[12] the values.
struct SPRD_evalcrvs_t {
    double d[13];
    SPRD_evalcrvs_t* next;
};

// A grid of surface evaluations. rows holds numv row pointers, each to numu
// records of kSurfaceRecordDoubles doubles; the record's last double is the
// value. All records are one block (rows[0]), the row pointers a second one.
inline constexpr int kSurfaceRecordDoubles = 9;
struct SPRD_face_data_t {
    double reserved0[2];
    double u_start;
    double reserved1;
    double v_start;
    double reserved2;
    double u_step;
    double v_step;
    double** rows;
};

// Sizes of the buffers the evaluators fill, as the host's contract gives them.
inline constexpr std::size_t kExprTypeBufferSize = 256;
inline constexpr std::size_t kExprTextBufferSize = 1024;
inline constexpr std::size_t kAttrTextBufferSize = 256;
inline constexpr std::size_t kMassPropertyCount = 47;

static_assert(offsetof(SPRD_comps_t, count) == 136);
static_assert(offsetof(SPRD_attrs_t, value) == 51);
static_assert(offsetof(SPRD_names_t, text2) == 81 && offsetof(SPRD_names_t, text3) == 111);
static_assert(offsetof(SPRD_names_t, text4) == 141);
static_assert(offsetof(SPRD_face_data_t, u_start) == 16 && offsetof(SPRD_face_data_t, v_start) == 32);
static_assert(offsetof(SPRD_face_data_t, u_step) == 48 && offsetof(SPRD_face_data_t, v_step) == 56);
static_assert(offsetof(SPRD_face_data_t, rows) == 64);
#if defined(__i386__)
static_assert(sizeof(SPRD_comps_t) == 144 && offsetof(SPRD_comps_t, next) == 140);
static_assert(sizeof(SPRD_attrs_t) == 76 && offsetof(SPRD_attrs_t, next) == 72);
static_assert(sizeof(SPRD_names_t) == 176 && offsetof(SPRD_names_t, next) == 172);
static_assert(sizeof(SPRD_evalcrvs_t) == 112 && offsetof(SPRD_evalcrvs_t, next) == 104);
static_assert(sizeof(SPRD_face_data_t) == 72);
#endif

// The evaluators behind the worksheet functions. Each returns 0 on success.
HOST_LINKAGE HOSTSHEET_API int SPRD_rfn_point(const char* name, double point[3]);
#ifdef SHEETLNK_LEGACY
HOST_LINKAGE HOSTSHEET_API int SPRD_rfn_exprval(const char* name, double* value);
#else
HOST_LINKAGE HOSTSHEET_API int SPRD_rfn_exprval(const char* name, char* type_text, double* number, char* value_text);
#endif
HOST_LINKAGE HOSTSHEET_API int SPRD_rfn_qvexpr(const char* name, char* expression);
HOST_LINKAGE HOSTSHEET_API int SPRD_rfn_arclen(const char* name, double param1, double param2, int units,
                                               double* length);
HOST_LINKAGE HOSTSHEET_API int SPRD_rfn_qvattr(const char* object_name, char* title, int type, double* number,
                                               char* text);
HOST_LINKAGE HOSTSHEET_API int SPRD_rfn_components(int include_count, SPRD_comps_t** list, int* count);
HOST_LINKAGE HOSTSHEET_API int SPRD_rfn_allattr(const char* name, SPRD_attrs_t** list, int* count);
HOST_LINKAGE HOSTSHEET_API int SPRD_rfn_qvnames(SPRD_names_t** list, int* count);
HOST_LINKAGE HOSTSHEET_API int SPRD_rfn_evalcrv(const char* name, int eval_type, double param1, double param2,
                                                int steps, SPRD_evalcrvs_t** list, int* count);
HOST_LINKAGE HOSTSHEET_API int SPRD_rfn_evalsrf(const char* name, int eval_type, double umin, double umax, int numu,
                                                double vmin, double vmax, int numv, SPRD_face_data_t* face);
HOST_LINKAGE HOSTSHEET_API int SPRD_rfn_mass3d(const char* name, int eval_type, int units,
                                               double properties[kMassPropertyCount], int* status);
HOST_LINKAGE HOSTSHEET_API int SPRD_geom_expr_eval(const char* name, int arg, double* value);
