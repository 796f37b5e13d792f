// A host menu callback that records every call, for tests of menu clicks.
#pragma once
#include <cstdint>
#include <vector>

namespace testing_host {

struct Fired {
    std::int32_t data;
    std::int32_t tag;
    bool operator==(const Fired&) const = default;
};

// The calls of RecordingCallback, in order; tests clear it.
inline std::vector<Fired> g_fired;

inline void RecordingCallback(std::int32_t data, std::int32_t tag) { g_fired.push_back({data, tag}); }

}  // namespace testing_host
