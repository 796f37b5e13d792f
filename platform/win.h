// The Windows, COM and OLE Automation headers, in the order they need.
#pragma once
#include <ole2.h>
