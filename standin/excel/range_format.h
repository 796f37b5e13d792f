// Shared by the objects that format a range (Font, Interior, Borders): reads
// give the block's common value or Null, puts change every cell (for huge
// blocks only the cells that exist).
#pragma once
#include <functional>

#include "dispatch_object.h"
#include "objects.h"

namespace excel_standin {

// Format puts on blocks larger than this touch only the cells that already
// exist, and reads of them give the first cell's value.
inline constexpr long long kLargestFormattedBlock = 1 << 20;

inline long long CellCount(const Rect& r) { return static_cast<long long>(r.rows()) * r.columns(); }

platform::Variant ReadFormat(const RangeRef& range, const std::function<platform::Variant(const CellFormat&)>& get);
void WriteFormat(const RangeRef& range, const std::function<void(CellFormat&)>& change);

// A long, double, bool or text member of CellFormat as a property.
platform::Variant FormatProperty(const RangeRef& range, Call& call, long CellFormat::*field);
platform::Variant FormatProperty(const RangeRef& range, Call& call, double CellFormat::*field);
platform::Variant FormatProperty(const RangeRef& range, Call& call, bool CellFormat::*field);
platform::Variant FormatProperty(const RangeRef& range, Call& call, std::wstring CellFormat::*field);

}  // namespace excel_standin
