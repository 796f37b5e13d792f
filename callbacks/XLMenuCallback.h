// The pool of menu callbacks that clicks on the host's Excel menu items fire.
#pragma once
#include <array>

#include "hostapi/host_types.h"

class XLMenuCallback {
public:
    XL_menu_callback_t callback = nullptr;
    int data = 0;
    int tag = 0;
};

class XLMenuCallbackPool {
public:
    static constexpr int kSlots = 200;

private:
    std::array<XLMenuCallback, kSlots> slots_{};
};

extern XLMenuCallbackPool g_menuCallbackPool;
