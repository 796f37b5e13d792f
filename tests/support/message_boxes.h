// Every message box the code under test shows is recorded and closed at once,
// so no test can hang on one.
#pragma once
#include <string>
#include <vector>

namespace testing_host {

struct MessageBoxSeen {
    std::wstring caption;
    std::wstring text;
};

// Installs the closing hook on the calling thread (done once by the test main).
void InstallMessageBoxCloser();
std::vector<MessageBoxSeen>& MessageBoxesSeen();

}  // namespace testing_host
