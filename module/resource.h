// Resource ids of the DLL.
#pragma once
#define IDS_PROJNAME 100
#define IDR_XLMENUEVENT 101
#define IDR_EXCELCONTAINER 102
#define IDR_XLQVFUNCTIONS 103
