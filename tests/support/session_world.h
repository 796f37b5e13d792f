// A host process with the DLL loaded and the stand-in Excel serving, ready to
// start sessions through interface 0, slot 1, as the host does.
//
// Tests using it change the Wine prefix's registry: give them LOCK registry.
#pragma once
#include <string>

#include "session/XLContext.h"
#include "host_world.h"
#include "standin/excel/excel_standin.h"

namespace testing_host {

using StartApplication = int (*)(XS_application_id_t, const char*, bool);
using ContextEntry = void (*)(XLContext*);

// Puts an (empty) add-in file beside the DLL, where the session start looks first.
void EnsureAddinBesideDll();

class SessionWorld {
public:
    SessionWorld();
    ~SessionWorld();
    SessionWorld(const SessionWorld&) = delete;
    SessionWorld& operator=(const SessionWorld&) = delete;

    // Starts a session through slot 0.1; the port or the negated step code.
    int Start(const std::string& part_file, bool create_new);
    // The context the DLL handed the host with the port.
    XLContext* Context(int port) const;
    // Closes a session through slot 0.3 and forgets it.
    void Close(int port);
    // Forgets a session that the test closed through another entry.
    void Forget(int port);

    // A path in a fresh folder of the test's own, for part files.
    std::string PartPath(const char* name) const;

    LoadedDll dll;  // before the server: the server's objects go first
    excel_standin::Server excel;

private:
    std::wstring folder_;
};

}  // namespace testing_host
