// Linkage of the host libraries' functions. The current build imports them by
// their C++ (decorated) names; the legacy build by their plain C names.
#pragma once

#ifdef SHEETLNK_LEGACY
#define HOST_LINKAGE extern "C"
#else
#define HOST_LINKAGE
#endif

// The stand-ins define HOSTLIB_BUILDING_<lib> while they build themselves.
#define HOST_DLLEXPORT __declspec(dllexport)
#define HOST_DLLIMPORT __declspec(dllimport)
