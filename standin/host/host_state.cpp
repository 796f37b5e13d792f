#include "host_state.h"

#include <cstdio>

namespace hoststub {

void HostState::Reset() { *this = HostState(); }

int HostState::CountOf(const std::string& function) const {
    int n = 0;
    for (const Call& c : calls) n += c.function == function;
    return n;
}

std::vector<std::string> HostState::CallNames() const {
    std::vector<std::string> names;
    names.reserve(calls.size());
    for (const Call& c : calls) names.push_back(c.function);
    return names;
}

HostState& State() {
    static HostState state;
    return state;
}

void Record(std::string function, std::vector<std::string> args) {
    State().calls.push_back({function, std::move(args)});
    if (State().on_call) State().on_call(function);
}

std::string PointerText(const void* p) {
    if (!p) return "NULL";
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

}  // namespace hoststub
