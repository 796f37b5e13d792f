// Loading and registering the type library a module carries as resource TYPELIB 1.
#pragma once
#include "win.h"

#include <string>

#include "com_ptr.h"

namespace platform {

// Loads the type library embedded in the file at path, without registering it.
ComPtr<ITypeLib> LoadEmbeddedTypeLib(const std::wstring& path);

// LoadTypeLib on path, then RegisterTypeLib with path and help_dir (may be NULL).
HRESULT RegisterTypeLibraryOf(const std::wstring& path, const wchar_t* help_dir) noexcept;

}  // namespace platform
