// Application settings that an entry changes while it works (DisplayAlerts,
// Calculation, CalculateBeforeSave) and must put back on every path: left off,
// Excel would later close or overwrite files without asking the user.
#pragma once
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/dispatch_call.h"

class XL_application_settings {
public:
    explicit XL_application_settings(platform::Dispatch application) : application_(std::move(application)) {}
    ~XL_application_settings();
    XL_application_settings(const XL_application_settings&) = delete;
    XL_application_settings& operator=(const XL_application_settings&) = delete;

    // Reads the setting's value, to be put back later.
    void Remember(DISPID setting);
    // Puts a new value into a remembered setting.
    void Change(DISPID setting, const platform::Variant& value);
    // Puts the remembered values of the changed settings back, in the order
    // given; a failure raises. Settings left out stay for the destructor.
    void Restore(std::initializer_list<DISPID> order);

private:
    struct Saved {
        DISPID setting;
        platform::Variant value;
        bool changed = false;
    };
    Saved* Find(DISPID setting);

    platform::Dispatch application_;
    std::vector<Saved> saved_;
};
