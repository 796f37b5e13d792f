// Test processes run as the host does: one single-threaded apartment, OLE
// initialised, and every message box closed as soon as it shows. A block of
// the stand-in host's allocators written past its end fails the test that
// frees it; blocks still live are checked once the tests have run.
#include <gtest/gtest.h>
#include <ole2.h>

#include "host_world.h"
#include "message_boxes.h"

namespace {

class LiveHostBlockGuards : public testing::Environment {
public:
    void TearDown() override { testing_host::CheckHostBlockGuards(); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    OleInitialize(nullptr);
    testing_host::InstallMessageBoxCloser();
    testing_host::FailOnMemoryFaults();
    testing::AddGlobalTestEnvironment(new LiveHostBlockGuards);
    const int result = RUN_ALL_TESTS();
    hoststub::SetMemoryFaultHandler(nullptr);
    OleUninitialize();
    return result;
}
