// Test processes run as the host does: one single-threaded apartment, OLE
// initialised, and every message box closed as soon as it shows.
#include <gtest/gtest.h>
#include <ole2.h>

#include "message_boxes.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    OleInitialize(nullptr);
    testing_host::InstallMessageBoxCloser();
    const int result = RUN_ALL_TESTS();
    OleUninitialize();
    return result;
}
