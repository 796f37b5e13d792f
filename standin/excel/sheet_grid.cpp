#include <cwchar>

#include "excel_model.h"
#include "standin_world.h"

namespace excel_standin {
namespace {

bool LargeGrid() noexcept {
    const auto& app = World().application;
    return app && std::wcstol(app->version.c_str(), nullptr, 10) >= 12;
}

}  // namespace

long SheetRows() noexcept { return LargeGrid() ? kLargeSheetRows : kSheetRows; }
long SheetColumns() noexcept { return LargeGrid() ? kLargeSheetColumns : kSheetColumns; }

}  // namespace excel_standin
