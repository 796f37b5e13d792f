// An Excel application setting that an entry changes while it works and puts
// back on every path: left off or manual, Excel would later close or overwrite
// without asking the user, or stop recalculating.
#pragma once
#include "platform/dispatch_call.h"

class XL_saved_setting {
public:
    // Reads the setting now; nothing is changed yet.
    XL_saved_setting(IDispatch* application, DISPID member);
    // After a failure: puts the saved value back, quietly, since the failure
    // that ended the entry is the one to report.
    ~XL_saved_setting();
    XL_saved_setting(const XL_saved_setting&) = delete;
    XL_saved_setting& operator=(const XL_saved_setting&) = delete;

    // On the normal path: puts the saved value back; a failure raises.
    void Restore();

private:
    platform::Dispatch application_;
    DISPID member_;
    platform::Variant saved_;
    bool restored_ = false;
};
