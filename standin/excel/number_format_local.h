// Range.NumberFormatLocal: a cell's number format in the user's language.
// Excel keeps formats in English (what NumberFormat reads and writes); the
// local form uses Application.International's decimal and thousands
// separators and its name of the General format. Quoted literals and
// characters escaped with a backslash stay as they are. Date and time codes
// are left in English (the stand-in's simplification).
#pragma once
#include <string>
#include <string_view>

#include "excel_model.h"

namespace excel_standin {

std::wstring LocalNumberFormat(const ApplicationModel& app, std::wstring_view english);
std::wstring EnglishNumberFormat(const ApplicationModel& app, std::wstring_view local);

}  // namespace excel_standin
