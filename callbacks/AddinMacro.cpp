#include "AddinMacro.h"

#include <array>

#include "shared/ExcelDispids.h"

namespace {
// Application.Run takes the macro and up to 30 arguments.
constexpr std::size_t kRunArguments = 31;
}  // namespace

void XL__run_addin_macro(IDispatch* application, const char* macro, const VARIANT& argument) {
    std::array<platform::Variant, kRunArguments> args;
    args[0] = platform::Variant(platform::Bstr::FromAnsi(macro));
    args[1] = platform::Variant(argument);
    for (std::size_t i = 2; i < kRunArguments; ++i) args[i] = platform::Variant::Missing();
    // platform::Variant is a VARIANT without further members, so the array is a VARIANT array.
    static_assert(sizeof(platform::Variant) == sizeof(VARIANT));
    platform::Invoke(application, xl::kRun, DISPATCH_METHOD, args.data(), args.size());
}
