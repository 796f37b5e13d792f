#include "ExcelSettings.h"

XL_application_settings::~XL_application_settings() {
    // After a failure: whatever is still changed goes back, the last change
    // first; a setting Excel refuses now cannot be helped.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (!it->changed) continue;
        try {
            platform::Put(application_.get(), it->setting, it->value);
        } catch (...) {
        }
    }
}

XL_application_settings::Saved* XL_application_settings::Find(DISPID setting) {
    for (Saved& saved : saved_) {
        if (saved.setting == setting) return &saved;
    }
    return nullptr;
}

void XL_application_settings::Remember(DISPID setting) {
    platform::Variant value = platform::Get(application_.get(), setting);
    if (Saved* saved = Find(setting)) {
        if (!saved->changed) saved->value = std::move(value);
        return;
    }
    saved_.push_back({setting, std::move(value), false});
}

void XL_application_settings::Change(DISPID setting, const platform::Variant& value) {
    if (!Find(setting)) Remember(setting);
    Saved* saved = Find(setting);
    platform::Put(application_.get(), setting, value);
    saved->changed = true;
}

void XL_application_settings::Restore(std::initializer_list<DISPID> order) {
    for (const DISPID setting : order) {
        Saved* saved = Find(setting);
        if (!saved || !saved->changed) continue;
        // Still changed until Excel took the old value: a refusal now leaves
        // it to the destructor, which tries once more.
        platform::Put(application_.get(), setting, saved->value);
        saved->changed = false;
    }
}
