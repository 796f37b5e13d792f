// The Windows, COM and OLE Automation headers, in the order they need.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <ocidl.h>
