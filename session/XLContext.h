// The record of one spreadsheet session, handed to the host as an opaque pointer.
#pragma once
#include <cstdint>
#include <string>

#include "WorkbookEventSink.h"
#include "hostapi/host_types.h"
#include "platform/com_ptr.h"
#include "platform/win.h"

class XLMenuCallbackPool;
class XLSessionHold;

class XLContext {
public:
    XLContext();
    virtual ~XLContext();
    XLContext(const XLContext&) = delete;
    XLContext& operator=(const XLContext&) = delete;

    // Undoes the OLE connections, closes the object without saving, then Shutdown.
    void Close();
    // Ends the session once: host callback, releases, quitting the Excel that
    // the last live session started.
    void Shutdown();
    // Hands the worksheet-function object to the add-in, or withdraws it.
    void OnWorkbookActivate();
    void OnWorkbookDeactivate();
    // Counts this session as live; called once the start can no longer fail.
    void IncrementContextCount();
    // Deletes the session, at once when nothing runs on it, else when the
    // last XLSessionHold lets go. The caller uses it no more.
    void Delete() noexcept;
    // Whether Shutdown has ended the session (also from inside Excel's call).
    bool HasShutDown() const { return shutDown_; }

    XLMenuCallbackPool* menuPool = nullptr;
    // The session's number among the live owners of menuPool's slots and of
    // the menu bar's controls; 0 until the start sets it.
    std::uint32_t menuOwner = 0;
    platform::ComPtr<IDispatch> workbook;
    platform::ComPtr<IDispatch> application;
    platform::ComPtr<IStorage> rootStorage;
    platform::ComPtr<IStorage> sheetStorage;
    platform::ComPtr<IOleClientSite> clientSite;
    platform::ComPtr<IDispatch> functions;
    int port = 0;
    std::wstring workingFile;
    WorkbookEventSink workbookSink;
    XL_shutdown_callback_t shutdownCallback = nullptr;
    bool loopStarted = false;
    DWORD adviseCookie = 0;
    bool startedExcel = false;
    bool workbookOpen = false;
    // Set when the working copy must outlive the session (the host's edits
    // could not be copied back); the destructor then leaves it on disk.
    bool keepWorkingFile = false;

private:
    friend class XLSessionHold;
    void LetGo() noexcept;
    void QuitExcel();
    // Takes the session out of the live count, once.
    void Uncount() noexcept;
    // Clears the client site's and the event sink's way back to this session,
    // so that a late call from Excel finds no session.
    void DisconnectFromExcel() noexcept;
    bool counted_ = false;
    int holds_ = 0;
    bool deleteRequested_ = false;
    bool shuttingDown_ = false;
    bool shutDown_ = false;
};

// Keeps a session alive while something runs on it (its loop, its start, its
// shutdown, Excel's calls into its site or sink): a close asked for meanwhile
// deletes the session only when the last hold lets go. A null session holds
// nothing.
class XLSessionHold {
public:
    explicit XLSessionHold(XLContext* ctx) noexcept : ctx_(ctx) {
        if (ctx_) ++ctx_->holds_;
    }
    ~XLSessionHold() {
        if (ctx_) ctx_->LetGo();
    }
    XLSessionHold(const XLSessionHold&) = delete;
    XLSessionHold& operator=(const XLSessionHold&) = delete;
    XLContext* get() const { return ctx_; }

private:
    XLContext* ctx_;
};

// Sessions whose start completed and which have not been shut down.
int XL__live_session_count();

// Text from the ANSI code page as a wide string in host memory (freed with
// g_hostFree); NULL when the host cannot allocate.
wchar_t* XL__to_wide(const char* text);

// The application's window handle, read by late binding into *result.
HRESULT XL__ask_application_hwnd(IDispatch* application, VARIANT* result);
