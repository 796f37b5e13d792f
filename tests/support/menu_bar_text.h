// A menu bar as text, one line a control, for comparing bars in tests.
#pragma once
#include <string>

#include "standin/excel/excel_model.h"

namespace testing_host {

// A control's state and its popup's items, one line each.
inline void Describe(const excel_standin::ControlModel& c, const std::wstring& indent, std::wstring& out) {
    out += indent + std::to_wstring(c.type) + L" " + std::to_wstring(c.id) + L" [" + c.caption + L"] tag[" + c.tag +
           L"] action[" + c.on_action + L"]" + (c.enabled ? L"" : L" disabled") + (c.visible ? L"" : L" hidden") +
           (c.begin_group ? L" group" : L"") + L"\n";
    for (const auto& item : c.controls) Describe(*item, indent + L"  ", out);
}

inline std::wstring Describe(const excel_standin::CommandBarModel& bar) {
    std::wstring out;
    for (const auto& c : bar.controls) Describe(*c, L"", out);
    return out;
}

}  // namespace testing_host
