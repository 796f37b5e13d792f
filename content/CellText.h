// Excel's texts on their way to the host.
#pragma once
#include "platform/bstr.h"
#include "platform/variant.h"

// The wrapper's text up to its first NUL, in the ANSI code page, copied into
// host memory (XL__copy_string). No BSTR at all reaches the host as an empty
// string; NULL only when the host cannot allocate.
char* XL__bstr_to_host_string(const platform::Bstr* text);

// A value as a BSTR: a string up to its first NUL, anything else converted
// with VariantChangeType; a failed conversion raises its COM error.
platform::Bstr XL__value_to_bstr(const platform::Variant& value);
