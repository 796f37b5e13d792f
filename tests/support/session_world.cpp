#include "session_world.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/bstr.h"

namespace testing_host {

namespace {

std::set<int>& OpenPorts() {
    static std::set<int> ports;
    return ports;
}

}  // namespace

void EnsureAddinBesideDll() {
    const std::wstring path = BesideExecutable(L"qv.xla");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

SessionWorld::SessionWorld() {
#ifdef SHEETLNK_LEGACY
    excel_standin::SetCurVer(L"Excel.Application.10");
#endif
    EnsureAddinBesideDll();
    auto set_memory = dll.Entry<void (*)(void* (*)(std::size_t), void (*)(void*))>(0, 0);
    set_memory(HostHeap::Alloc, HostHeap::Free);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    wchar_t unique[MAX_PATH];
    GetTempFileNameW(temp, L"tst", 0, unique);
    DeleteFileW(unique);
    folder_ = unique;
    CreateDirectoryW(folder_.c_str(), nullptr);
}

SessionWorld::~SessionWorld() {
    for (int port : std::set<int>(OpenPorts())) Close(port);
    // Part files the test made; the folder goes when it is empty.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder_.c_str());
}

int SessionWorld::Start(const std::string& part_file, bool create_new) {
    const int port = dll.Entry<StartApplication>(0, 1)(1, part_file.c_str(), create_new);
    if (port > 0) {
        OpenPorts().insert(port);
        hoststub::State().filenames[port] = part_file;
    }
    return port;
}

XLContext* SessionWorld::Context(int port) const {
    auto& ports = hoststub::State().ports;
    auto it = ports.find(port);
    return it == ports.end() ? nullptr : static_cast<XLContext*>(it->second.context);
}

void SessionWorld::Close(int port) {
    if (!OpenPorts().erase(port)) return;
    if (XLContext* ctx = Context(port)) dll.Entry<ContextEntry>(0, 3)(ctx);
}

void SessionWorld::Forget(int port) { OpenPorts().erase(port); }

std::string SessionWorld::PartPath(const char* name) const {
    return platform::WideToAnsi(folder_) + "\\" + name;
}

}  // namespace testing_host
