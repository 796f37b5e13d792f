// The class objects the stand-in registers with COM: Excel.Application makes
// a new private instance per object (as Excel starts a new process per
// CoCreateInstance); Excel.Sheet makes a new workbook in the running
// application.
#pragma once
#include "platform/win.h"

#include "platform/com_ptr.h"

namespace excel_standin {

enum class FactoryKind { Application, Worksheet };

platform::ComPtr<IClassFactory> MakeClassFactory(FactoryKind kind);

}  // namespace excel_standin
