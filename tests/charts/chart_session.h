// A session with chart sheets: the entries of interface 3 (and interface 1,
// slot 6), the chart sheets added to the stand-in's model, and the texts the
// DLL hands the host from SM_alloc.
#pragma once
#include <string>
#include <vector>

#include "hostapi/host_records.h"
#include "hostapi/hostsys.h"
#include "standin/host/host_state.h"
#include "support/open_session.h"

namespace testing_host {

using SetAxis = int (*)(XLContext*, int, int, XL_axis_t*, int);
using GraphEntry = int (*)(XLContext*, int);
using SetPlotArea = int (*)(XLContext*, int, int*, int);
using RenameGraph = int (*)(XLContext*, int, const char*);
using CreateGraph = int (*)(XLContext*, int*);
using SetSeries = int (*)(XLContext*, int, int, XL_series_t*, int);
using SetGraphAttributes = int (*)(XLContext*, int, int, XL_series_attributes_t*, int);
using SetGraphTypeTitle = int (*)(XLContext*, int, XL_graph_type_t*, int);
using ShowGraph = bool (*)(XLContext*, int);

#ifdef SHEETLNK_LEGACY
inline constexpr char kGraphTag[] = "SPRDGraph";
#else
inline constexpr char kGraphTag[] = ".\\SPRDGraph";
#endif

class ChartSession : public OpenSession {
protected:
    void SetUp() override {
        OpenSession::SetUp();
        live_blocks_before_ = hoststub::State().live_blocks.size();
        host_heap_balance_ = HostHeap::allocations - HostHeap::frees;
    }

    // A chart sheet at the end of the workbook; its graph id is the sheet count.
    excel_standin::ChartModel& AddChart(const wchar_t* name = L"Chart1") {
        return Book().AddChartSheet(name)->chart;
    }
    int LastId() const { return static_cast<int>(Book().sheets.size()); }
    // A series of the chart, as Excel would hold one made from cells of Sheet1.
    static void AddSeries(excel_standin::ChartModel& chart, std::wstring values, std::wstring x_values = {}) {
        excel_standin::ChartSeriesModel s;
        s.id = chart.next_series_id++;
        s.values = std::move(values);
        s.x_values = std::move(x_values);
        chart.series.push_back(std::move(s));
    }

    // A text the DLL gave the host from SM_alloc, taken over and freed with SM_free.
    static std::string TakeSmText(char* text) {
        if (!text) return "<null>";
        std::string copy(text);
        SM_free(text);
        return copy;
    }
    // Every SM_alloc block handed out since SetUp has been freed by the test.
    void ExpectNoSmBlockLeft() const {
        EXPECT_EQ(hoststub::State().live_blocks.size(), live_blocks_before_) << "SM_alloc blocks left";
    }
    // Every block the DLL took from the host's allocator pair since SetUp went back to it.
    void ExpectHostHeapBalanced() const {
        EXPECT_EQ(HostHeap::allocations - HostHeap::frees, host_heap_balance_) << "host allocator blocks left";
    }
    // The one box and log line of a reported COM error.
    void ExpectOneReport(const std::wstring& box_text, const std::string& hresult,
                         const std::string& tag = kGraphTag) const {
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, L"Excel automation error");
        EXPECT_EQ(boxes[0].text, box_text);
        EXPECT_NE(HostLog().find("SHEETLNK: caught com error " + hresult + " at " + tag + ":"), std::string::npos)
            << HostLog();
    }

private:
    std::size_t live_blocks_before_ = 0;
    int host_heap_balance_ = 0;
};

}  // namespace testing_host
