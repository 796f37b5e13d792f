// The workbook's event source: IConnectionPointContainer with one connection
// point, for the WorkbookEvents dispinterface. Sinks are asked for IDispatch
// and kept in the workbook's model; events reach them through Invoke.
#pragma once
#include "platform/win.h"

#include <olectl.h>

#include <vector>

#include "objects.h"

namespace excel_standin {

// {00024412-0000-0000-C000-000000000046}
inline constexpr IID DIID_WorkbookEvents = {0x00024412, 0x0000, 0x0000,
                                            {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Excel's DISPIDs of the WorkbookEvents members.
namespace workbook_event {
inline constexpr DISPID kOpen = 0x2AA;
inline constexpr DISPID kActivate = 0x130;
inline constexpr DISPID kDeactivate = 0x5FA;
inline constexpr DISPID kBeforeClose = 0x60A;
inline constexpr DISPID kBeforeSave = 0x60B;
inline constexpr DISPID kBeforePrint = 0x60D;
inline constexpr DISPID kNewSheet = 0x60E;
inline constexpr DISPID kAddinInstall = 0x610;
inline constexpr DISPID kAddinUninstall = 0x611;
inline constexpr DISPID kWindowResize = 0x612;
inline constexpr DISPID kWindowActivate = 0x614;
inline constexpr DISPID kWindowDeactivate = 0x615;
inline constexpr DISPID kSheetSelectionChange = 0x616;
inline constexpr DISPID kSheetBeforeDoubleClick = 0x617;
inline constexpr DISPID kSheetBeforeRightClick = 0x618;
inline constexpr DISPID kSheetActivate = 0x619;
inline constexpr DISPID kSheetDeactivate = 0x61A;
inline constexpr DISPID kSheetCalculate = 0x61B;
inline constexpr DISPID kSheetChange = 0x61C;
}  // namespace workbook_event

class WorkbookEventSource final : public IConnectionPointContainer, public IConnectionPoint {
public:
    WorkbookEventSource(IUnknown& outer, BookPtr book) noexcept : outer_(outer), book_(std::move(book)) {}
    virtual ~WorkbookEventSource() = default;

    // The interfaces of this part, for the outer object's QueryInterface.
    void* Query(REFIID iid) noexcept;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return outer_.QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return outer_.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return outer_.Release(); }

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override;

private:
    IUnknown& outer_;
    BookPtr book_;
};

// Fires an event at every sink of the workbook, with the arguments in their
// declaration order (Invoke receives them reversed). The result of the last
// sink that failed, else S_OK; S_FALSE when no sink is connected.
HRESULT FireWorkbookEvent(WorkbookModel& book, DISPID id, const std::vector<VARIANT>& args);

}  // namespace excel_standin
