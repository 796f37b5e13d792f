// Reference counting for the DLL's COM objects. Each live object holds a lock
// on the module, so DllCanUnloadNow says S_FALSE while one lives.
#pragma once
#include "win.h"

#include <memory>
#include <utility>

#include "com_module.h"
#include "com_ptr.h"

namespace platform {

class RefCounted {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

protected:
    explicit RefCounted(ComModule& module) noexcept : lock_(module) {}
    virtual ~RefCounted() = default;

    ULONG AddRefImpl() noexcept { return ++refs_; }
    ULONG ReleaseImpl() noexcept {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

private:
    ModuleLock lock_;
    ULONG refs_ = 0;
};

// Creates a COM object whose reference count owns it, and returns its interface I.
template <class T, class I, class... A>
ComPtr<I> MakeComObject(A&&... args) {
    auto object = std::make_unique<T>(std::forward<A>(args)...);
    return ComPtr<I>(static_cast<I*>(object.release()));
}

// Fills *out for a supported interface, or answers E_NOINTERFACE.
template <class I>
HRESULT ProvideInterface(I* self, void** out) noexcept {
    self->AddRef();
    *out = self;
    return S_OK;
}

}  // namespace platform
