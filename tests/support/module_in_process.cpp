// For tests that link the DLL's code into themselves: the module object, bound
// to the test executable, which carries the DLL's resources (its type library).
#include <windows.h>

#include <span>

#include "module/module.h"

platform::ComModule _Module;

namespace {
struct ModuleInit {
    ModuleInit() { _Module.Init({}, GetModuleHandleW(nullptr), nullptr); }
    ~ModuleInit() { _Module.Term(true); }  // the test process is ending
} g_module_init;
}  // namespace
