// How the sweep tables show an entry's out-parameters: values the entries
// never give (so that an out-parameter left alone shows as such), and the
// texts the rows compare.
#pragma once
#include <cstdio>
#include <initializer_list>
#include <set>
#include <string>

namespace sweep {

inline constexpr int kUntouchedInt = -7;
inline constexpr double kUntouchedNumber = -777.0;
inline char kUntouchedText[] = "untouched";

inline std::string Text(const char* text) {
    if (text == kUntouchedText) return "untouched";
    return text ? std::string("\"") + text + "\"" : "null";
}

inline std::string Number(double number) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%g", number);
    return buffer;
}

// A block the entry handed to the host, for the sweep to free.
inline std::set<void*> Handed(const void* block) {
    if (!block || block == kUntouchedText) return {};
    return {const_cast<void*>(block)};
}

inline std::string Ints(std::initializer_list<long long> values) {
    std::string text;
    for (long long v : values) text += (text.empty() ? "" : " ") + std::to_string(v);
    return text;
}

}  // namespace sweep
