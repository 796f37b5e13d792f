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

// While it lives, the message boxes that sheetlnk.dll asks for are recorded
// as asked (caption and text, into MessageBoxesSeen) and answered with OK at
// once, without a window: Wine takes some 20 ms to make, show and close a box,
// and the fault sweep sees thousands. Everywhere else boxes are real windows.
// Where the DLL is not loaded or does not import MessageBoxW, boxes stay real.
class DllMessageBoxRecorder {
public:
    DllMessageBoxRecorder();
    ~DllMessageBoxRecorder();
    DllMessageBoxRecorder(const DllMessageBoxRecorder&) = delete;
    DllMessageBoxRecorder& operator=(const DllMessageBoxRecorder&) = delete;

private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

}  // namespace testing_host
