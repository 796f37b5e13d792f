// The record of one spreadsheet session, handed to the host as an opaque pointer.
//
// What a session owns lives as long as the code that runs on it. Every host
// entry that takes a session holds it (XLSessionHold) for its whole length:
// the table slot the host calls goes through XL__held_entry (see
// shared/SPRDInterface.h), and the few entries that manage their own hold say
// so with XL__entry_holds_its_session. Whatever else calls out to Excel or the
// host while it works on a session (Excel's calls into the site and the sink,
// the start, the shutdown) holds it too. When the session shuts down
// meanwhile (Excel closes the object, the host's callback closes the
// session), Shutdown runs the host's shutdown callback, disconnects the site
// and the sink, and clears the record's storages, site, worksheet-function
// object, workbook and menu pool, so that every later look at the record
// finds the session closed and the entry fails with its failure value. The
// objects themselves stay alive, and Excel is quit, only when the last hold
// lets go: a caller further up the stack still calling into one of them
// (Application.Run, OleSave, DoVerb) keeps a live object. A caller that goes
// on after its call out checks HasShutDown() (or finds the member cleared)
// before its next step, and never enters the host's loop for a shut-down
// session.
//
// The Excel that a session of this process launched is the process's to quit:
// the last of the sessions to let go of their Excel references quits it, once,
// whichever session launched it, and not while a workbook of the user's own
// is open in it (Excel is then left visible and under the user's control).
#pragma once
#include <cstdint>
#include <cstddef>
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
    // A deleted session's memory is overwritten before it is freed, so that
    // a read after the deletion fails at once instead of finding the old
    // values by chance.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size) noexcept;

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
    // Whether a shut-down session is still to quit the Excel it started but
    // was never given Excel's Application (it closed before the start read
    // it): the start then hands the Application over in `application`.
    bool OwesQuitWithoutApplication() const;
    // Counts the session among those of this process that use Excel; called
    // once by the start, before it can launch Excel. `launched`: no Excel was
    // running, so that this start launches the one the sessions then use.
    void JoinExcelSessions(bool launched);
    // The pool whose slots and controls the session owns, also once Shutdown
    // has cleared menuPool.
    XLMenuCallbackPool* OwnedMenuPool() const { return menuPool ? menuPool : shutDownMenuPool_; }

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
    // What Shutdown took out of the record, released (and Excel quit when
    // that was decided) once no hold is left; runs once, raises a refusal of
    // Excel's to quit after it has done the rest.
    void ReleaseAfterShutdown();
    // Quits Excel, unless a workbook of the user's own (any but
    // `own_workbook`) is open in it: Excel is then left to the user.
    void QuitExcel(platform::ComPtr<IDispatch> excel, platform::ComPtr<IUnknown> own_workbook);
    // Leaves the sessions that use Excel, once; true when this was the last
    // of them and the Excel they use was launched by one of them.
    bool LeaveExcelSessions() noexcept;
    // Takes the session out of the live count, once.
    void Uncount() noexcept;
    // Clears the client site's and the event sink's way back to this session,
    // so that a late call from Excel finds no session.
    void DisconnectFromExcel() noexcept;
    bool counted_ = false;
    int holds_ = 0;
    bool deleteRequested_ = false;
    bool shutDown_ = false;
    // What Shutdown left has been released.
    bool released_done_ = false;
    // Counted among the sessions that use Excel, until its release.
    bool joined_ = false;
    // Decided by Shutdown (legacy build): this session quits the Excel it started.
    bool quitOwed_ = false;
    XLMenuCallbackPool* shutDownMenuPool_ = nullptr;
    // Taken out of the record by Shutdown, released in this order later.
    struct Released {
        platform::ComPtr<IDispatch> functions;
        platform::ComPtr<IStorage> sheetStorage;
        platform::ComPtr<IOleClientSite> clientSite;
        platform::ComPtr<IDispatch> workbook;
        platform::ComPtr<IStorage> rootStorage;
        platform::ComPtr<IDispatch> application;
    } released_;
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
    // For the entry that closes the session: when this is the last hold, what
    // the shutdown left is released here, and a refusal of Excel's to quit
    // raised to the entry, which reports it.
    void ReleaseNowIfLast() {
        if (ctx_ && ctx_->holds_ == 1) ctx_->ReleaseAfterShutdown();
    }
    // Lets go before the end of the scope; the session may be gone afterwards.
    void LetGoNow() noexcept {
        if (ctx_) ctx_->LetGo();
        ctx_ = nullptr;
    }
    XLSessionHold(const XLSessionHold&) = delete;
    XLSessionHold& operator=(const XLSessionHold&) = delete;
    XLContext* get() const { return ctx_; }

private:
    XLContext* ctx_;
};

// Sessions whose start completed and which have not been shut down.
int XL__live_session_count();

// An entry that manages its own hold on the session it is given (it lets go
// early, or releases and reports on its own): its slot calls it directly.
template <auto Entry>
inline constexpr bool XL__entry_holds_its_session = false;

// A host table's slot for an entry (Call): an entry whose first argument is
// its session is called with the session held until it returns, so that a
// session ended meanwhile (Excel closing the object, a host callback closing
// the session) is released only then; any other entry is called as it is.
template <class... Args>
inline constexpr bool XL__takes_session = false;
template <class... Rest>
inline constexpr bool XL__takes_session<XLContext*, Rest...> = true;

template <auto Entry>
struct XL__held_entry;
template <class R, class... Args, R (*Entry)(Args...)>
struct XL__held_entry<Entry> {
    static R Call(Args... args) {
        if constexpr (XL__takes_session<Args...> && !XL__entry_holds_its_session<Entry>) {
            const XLSessionHold hold([](XLContext* ctx, auto&&...) { return ctx; }(args...));
            return Entry(args...);
        } else {
            return Entry(args...);
        }
    }
};

// Text from the ANSI code page as a wide string in host memory (freed with
// g_hostFree); NULL when the host cannot allocate.
wchar_t* XL__to_wide(const char* text);

// The application's window handle, read by late binding into *result.
HRESULT XL__ask_application_hwnd(IDispatch* application, VARIANT* result);
