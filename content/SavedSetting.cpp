#include "SavedSetting.h"

XL_saved_setting::XL_saved_setting(IDispatch* application, DISPID member)
    : application_(application), member_(member), saved_(platform::Get(application, member)) {}

XL_saved_setting::~XL_saved_setting() {
    if (restored_) return;
    try {
        platform::Put(application_.get(), member_, saved_);
    } catch (...) {
    }
}

void XL_saved_setting::Restore() {
    restored_ = true;
    platform::Put(application_.get(), member_, saved_);
}
