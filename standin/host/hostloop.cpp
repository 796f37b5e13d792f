// Stand-in for the host's event-loop library: a loop that runs the test's body
// once and then returns, remembering whether something asked it to end.
#include "hostapi/hostloop.h"

#include "host_state.h"

using hoststub::Record;
using hoststub::State;

void EVT_loop_init_attributes(EVT_loop_attributes_s* attributes) {
    Record("EVT_loop_init_attributes");
    if (attributes) *attributes = EVT_loop_attributes_s{};
}

void EVT_loop_enter(EVT_event_context_t context, void* data, QVUI_selection_s* selection, int* result,
                    EVT_loop_attributes_s* attributes) {
    Record("EVT_loop_enter", {std::to_string(context), hoststub::PointerText(data), hoststub::PointerText(selection),
                              hoststub::PointerText(result),
                              attributes ? std::to_string(attributes->modal) : "NULL"});
    auto& state = State();
    const std::size_t index = state.loop_results.size();
    state.loop_results.push_back(-1);
    state.loop_stack.push_back({context, false, index});
    const std::size_t depth = state.loop_stack.size();
    struct Pop {
        std::size_t depth;
        ~Pop() { State().loop_stack.resize(depth - 1); }
    } pop{depth};
    if (state.loop_body && attributes) {
        auto body = state.loop_body;
        body(*attributes);
    }
    Record("EVT_loop_leave", {std::to_string(context), std::to_string(state.loop_results[index])});
}

EVT_event_context_t EVT_loop_ask_current_context() {
    Record("EVT_loop_ask_current_context");
    const auto& stack = State().loop_stack;
    return stack.empty() ? 0 : stack.back().context;
}

void EVT_loop_set_return_value(int value) {
    Record("EVT_loop_set_return_value", {std::to_string(value)});
    auto& state = State();
    if (state.loop_stack.empty()) return;
    auto& frame = state.loop_stack.back();
    if (!frame.ended) {
        frame.ended = true;
        if (frame.result_index < state.loop_results.size()) state.loop_results[frame.result_index] = value;
    }
}
