// What GetMassProperties returns from the host's 47-value mass-property vector.
#pragma once
#include <span>

// A run of the vector: count values from start.
struct MassSelection {
    int start;
    int count;
};

// The run that an evaluation type other than 0 returns. A status of 1 from
// the host gives the volume whatever the type; unknown types give the density.
MassSelection XL__mass_selection(int eval_type, int status) noexcept;

// One row of the full report (evaluation type 0): a label in column 0 and, in
// column 1, the vector entry index, or kMassBlankCell for a " " cell.
inline constexpr int kMassBlankCell = -1;
struct MassReportRow {
    const char* label;
    int index;
};
std::span<const MassReportRow> XL__mass_report() noexcept;
