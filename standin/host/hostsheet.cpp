// Stand-in for the host's spreadsheet port library (libhostsheet, or
// libhostcore in the legacy build: the same functions under plain names).
#include <windows.h>

#include "hostapi/hostsheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hostapi/hostsys.h"
#include "host_state.h"

using hoststub::Record;
using hoststub::State;

namespace {

HMODULE ModuleOf(const void* address) {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
    return module;
}

}  // namespace

// The host reads the table's slots at once, as a host may: every slot must
// already hold an entry of the module that registers the table.
void SPRD_register_interface(XS_application_id_t app, SPRD_itf_id_t itf, const SPRD_entry_t* table) {
    Record("SPRD_register_interface", {std::to_string(app), std::to_string(itf), hoststub::PointerText(table)});
    std::vector<SPRD_entry_t> slots;
    auto& faults = State().registration_faults;
    const std::string where = "interface " + std::to_string(itf);
    if (itf < 0 || static_cast<std::size_t>(itf) >= hoststub::kSlotCounts.size() || !table) {
        faults.push_back(where + ": no such interface or no table");
    } else {
        const HMODULE owner = ModuleOf(table);
        for (int slot = 0; slot < hoststub::kSlotCounts[itf]; ++slot) {
            const SPRD_entry_t entry = table[slot];
            slots.push_back(entry);
            if (!entry)
                faults.push_back(where + " slot " + std::to_string(slot) + " is empty");
            else if (ModuleOf(reinterpret_cast<const void*>(entry)) != owner)
                faults.push_back(where + " slot " + std::to_string(slot) + " lies outside the table's module");
        }
    }
    State().registrations.push_back({app, itf, table, std::move(slots)});
}

int SPRD_create_port(XS_application_id_t app, const char* part_file, void* context) {
    const int port = State().next_port++;
    Record("SPRD_create_port", {std::to_string(app), part_file ? part_file : "NULL", hoststub::PointerText(context)});
    State().ports[port] = {app, part_file ? part_file : "", context, false};
    return port;
}

void SPRD_delete_port(int port) {
    Record("SPRD_delete_port", {std::to_string(port)});
    State().ports[port].deleted = true;
}

const char* SPRD_get_filename(int port) {
    Record("SPRD_get_filename", {std::to_string(port)});
    return State().filenames[port].c_str();
}

int SPRD_get_confirmation_response(int port) {
    Record("SPRD_get_confirmation_response", {std::to_string(port)});
    return State().confirmation_responses[port];
}

void SPRD_set_confirmation_response(int port, int response) {
    Record("SPRD_set_confirmation_response", {std::to_string(port), std::to_string(response)});
    State().confirmation_responses[port] = response;
}

void SPRD_get_exit_callbacks(int port, SPRD_confirm_callback_t* confirm, SPRD_exit_callback_t* on_exit) {
    Record("SPRD_get_exit_callbacks",
           {std::to_string(port), confirm ? "confirm" : "NULL", on_exit ? "exit" : "NULL"});
    if (confirm) *confirm = State().confirm_callback;
    if (on_exit) *on_exit = State().exit_callback;
}

int SPRD_get_part_units() {
    Record("SPRD_get_part_units");
    return State().part_units;
}

// The evaluators behind the worksheet functions.
namespace {

std::string Text(const char* text) { return text ? text : "NULL"; }

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

int ResultOf(const char* function) {
    const auto& results = State().evaluator_results;
    const auto it = results.find(function);
    return it == results.end() ? 0 : it->second;
}

// A host text buffer of the contract's size: cut to fit, always terminated.
void FillBuffer(char* buffer, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// A record field, filled the way strncpy fills it.
template <std::size_t N>
void FillField(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

// Builds a list of SM_alloc nodes, one per scripted item, in order.
template <class Node, class Item, class Fill>
Node* BuildList(const std::vector<Item>& items, Fill fill) {
    Node* head = nullptr;
    Node** tail = &head;
    for (const Item& item : items) {
        auto* node = static_cast<Node*>(SM_alloc(sizeof(Node)));
        std::memset(node, 0, sizeof(Node));
        fill(*node, item);
        *tail = node;
        tail = &node->next;
    }
    return head;
}

}  // namespace

int SPRD_rfn_point(const char* name, double point[3]) {
    Record("SPRD_rfn_point", {Text(name)});
    const int result = ResultOf("SPRD_rfn_point");
    if (result == 0)
        for (int i = 0; i < 3; ++i) point[i] = State().point[static_cast<std::size_t>(i)];
    return result;
}

#ifdef SHEETLNK_LEGACY
int SPRD_rfn_exprval(const char* name, double* value) {
    Record("SPRD_rfn_exprval", {Text(name)});
    const int result = ResultOf("SPRD_rfn_exprval");
    if (result == 0) *value = State().expression_number;
    return result;
}
#else
int SPRD_rfn_exprval(const char* name, char* type_text, double* number, char* value_text) {
    Record("SPRD_rfn_exprval", {Text(name)});
    const int result = ResultOf("SPRD_rfn_exprval");
    if (result == 0) {
        FillBuffer(type_text, kExprTypeBufferSize, State().expression_type);
        *number = State().expression_number;
        FillBuffer(value_text, kExprTextBufferSize, State().expression_value_text);
    }
    return result;
}
#endif

int SPRD_rfn_qvexpr(const char* name, char* expression) {
    Record("SPRD_rfn_qvexpr", {Text(name)});
    const int result = ResultOf("SPRD_rfn_qvexpr");
    if (result == 0) FillBuffer(expression, kExprTextBufferSize, State().expression_text);
    return result;
}

int SPRD_rfn_arclen(const char* name, double param1, double param2, int units, double* length) {
    Record("SPRD_rfn_arclen", {Text(name), Number(param1), Number(param2), std::to_string(units)});
    const int result = ResultOf("SPRD_rfn_arclen");
    if (result == 0) *length = State().arc_length;
    return result;
}

int SPRD_rfn_qvattr(const char* object_name, char* title, int type, double* number, char* text) {
    Record("SPRD_rfn_qvattr", {Text(object_name), Text(title), std::to_string(type)});
    const int result = ResultOf("SPRD_rfn_qvattr");
    if (result == 0) {
        *number = State().attribute_number;
        FillBuffer(text, kAttrTextBufferSize, State().attribute_text);
    }
    return result;
}

int SPRD_rfn_components(int include_count, SPRD_comps_t** list, int* count) {
    Record("SPRD_rfn_components", {std::to_string(include_count)});
    const int result = ResultOf("SPRD_rfn_components");
    if (result == 0) {
        const auto& items = State().components;
        *list = BuildList<SPRD_comps_t>(items, [](SPRD_comps_t& node, const hoststub::HostState::Component& c) {
            FillField(node.name, c.name);
            node.count = c.count;
        });
        *count = static_cast<int>(items.size());
    }
    return result;
}

int SPRD_rfn_allattr(const char* name, SPRD_attrs_t** list, int* count) {
    Record("SPRD_rfn_allattr", {Text(name)});
    const int result = ResultOf("SPRD_rfn_allattr");
    if (result == 0) {
        const auto& items = State().attributes;
        *list = BuildList<SPRD_attrs_t>(items, [](SPRD_attrs_t& node, const std::array<std::string, 2>& a) {
            FillField(node.title, a[0]);
            FillField(node.value, a[1]);
        });
        *count = static_cast<int>(items.size());
    }
    return result;
}

int SPRD_rfn_qvnames(SPRD_names_t** list, int* count) {
    Record("SPRD_rfn_qvnames");
    const int result = ResultOf("SPRD_rfn_qvnames");
    if (result == 0) {
        const auto& items = State().name_entries;
        *list = BuildList<SPRD_names_t>(items, [](SPRD_names_t& node, const std::array<std::string, 4>& n) {
            FillField(node.text1, n[0]);
            FillField(node.text2, n[1]);
            FillField(node.text3, n[2]);
            FillField(node.text4, n[3]);
        });
        *count = static_cast<int>(items.size());
    }
    return result;
}

int SPRD_rfn_evalcrv(const char* name, int eval_type, double param1, double param2, int steps,
                     SPRD_evalcrvs_t** list, int* count) {
    Record("SPRD_rfn_evalcrv",
           {Text(name), std::to_string(eval_type), Number(param1), Number(param2), std::to_string(steps)});
    const int result = ResultOf("SPRD_rfn_evalcrv");
    if (result != 0 && State().evaluators_leave_output_on_failure) {
        static SPRD_evalcrvs_t hosts_own{};
        *list = &hosts_own;
    }
    if (result == 0) {
        const auto& items = State().curve_points;
        *list = BuildList<SPRD_evalcrvs_t>(items, [](SPRD_evalcrvs_t& node, const std::array<double, 13>& d) {
            std::copy(d.begin(), d.end(), node.d);
        });
        *count = static_cast<int>(items.size());
    }
    return result;
}

int SPRD_rfn_evalsrf(const char* name, int eval_type, double umin, double umax, int numu, double vmin, double vmax,
                     int numv, SPRD_face_data_t* face) {
    Record("SPRD_rfn_evalsrf", {Text(name), std::to_string(eval_type), Number(umin), Number(umax),
                                std::to_string(numu), Number(vmin), Number(vmax), std::to_string(numv)});
    const int result = ResultOf("SPRD_rfn_evalsrf");
    if (result != 0 && State().evaluators_leave_output_on_failure) {
        static double hosts_records[kSurfaceRecordDoubles] = {};
        static double* hosts_rows[1] = {hosts_records};
        face->rows = hosts_rows;
    }
    if (result != 0) return result;
    const auto& state = State();
    const std::size_t columns = numu > 0 ? static_cast<std::size_t>(numu) : 0;
    const std::size_t rows = numv > 0 ? static_cast<std::size_t>(numv) : 0;
    std::memset(face, 0, sizeof *face);
    face->u_start = state.surface_u_start;
    face->v_start = state.surface_v_start;
    face->u_step = state.surface_u_step;
    face->v_step = state.surface_v_step;
    // Both blocks hold at least one element, so rows[0] always names the records.
    const std::size_t record_count = std::max<std::size_t>(rows * columns, 1);
    auto* records = static_cast<double*>(SM_alloc(static_cast<unsigned>(record_count * kSurfaceRecordDoubles * sizeof(double))));
    auto* row_pointers = static_cast<double**>(SM_alloc(static_cast<unsigned>(std::max<std::size_t>(rows, 1) * sizeof(double*))));
    row_pointers[0] = records;
    for (std::size_t j = 0; j < rows; ++j) {
        row_pointers[j] = records + j * columns * kSurfaceRecordDoubles;
        for (std::size_t k = 0; k < columns; ++k) {
            double* record = row_pointers[j] + k * kSurfaceRecordDoubles;
            for (int i = 0; i < kSurfaceRecordDoubles; ++i) record[i] = -1;  // what the DLL must not read
            record[kSurfaceRecordDoubles - 1] =
                state.surface_value ? state.surface_value(static_cast<int>(j), static_cast<int>(k)) : 0;
        }
    }
    face->rows = row_pointers;
    return result;
}

int SPRD_rfn_mass3d(const char* name, int eval_type, int units, double properties[kMassPropertyCount], int* status) {
    Record("SPRD_rfn_mass3d", {Text(name), std::to_string(eval_type), std::to_string(units), std::to_string(*status)});
    const int result = ResultOf("SPRD_rfn_mass3d");
    if (result == 0) {
        std::copy(State().mass_properties.begin(), State().mass_properties.end(), properties);
        *status = State().mass_status;
    }
    return result;
}

int SPRD_geom_expr_eval(const char* name, int arg, double* value) {
    Record("SPRD_geom_expr_eval", {Text(name), std::to_string(arg)});
    const int result = ResultOf("SPRD_geom_expr_eval");
    if (result == 0) *value = State().geometric_value;
    return result;
}
