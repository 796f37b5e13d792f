// Stand-in for the host's spreadsheet port library (libhostsheet, or
// libhostcore in the legacy build: the same functions under plain names).
#include "hostapi/hostsheet.h"

#include "host_state.h"

using hoststub::Record;
using hoststub::State;

void SPRD_register_interface(XS_application_id_t app, SPRD_itf_id_t itf, const SPRD_entry_t* table) {
    Record("SPRD_register_interface", {std::to_string(app), std::to_string(itf), hoststub::PointerText(table)});
    State().registrations.push_back({app, itf, table});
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
