// Borders of a range and each Border by its edge index (xlEdgeLeft 7 ..
// xlInsideHorizontal 12, xlDiagonalDown 5, xlDiagonalUp 6).
#include "objects.h"
#include "range_format.h"

namespace excel_standin {
namespace {

using platform::Variant;

class Border final : public Automation<Border> {
public:
    Border(RangeRef range, long edge) : Automation(L"Border"), r_(std::move(range)), edge_(edge) {}
    static std::span<const Member<Border>> Members();

private:
    Variant Property(Call& call, long BorderFormat::*field) {
        if (call.is_put()) {
            const long value = call.ValueLong();
            WriteFormat(r_, [&](CellFormat& f) { f.borders[edge_].*field = value; });
            return {};
        }
        return ReadFormat(r_, [&](const CellFormat& f) {
            const auto it = f.borders.find(edge_);
            return Variant((it == f.borders.end() ? BorderFormat{} : it->second).*field);
        });
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(r_.app)); }
    Variant LineStyle(Call& call) { return Property(call, &BorderFormat::line_style); }
    Variant Weight(Call& call) { return Property(call, &BorderFormat::weight); }
    Variant ColorIndex(Call& call) { return Property(call, &BorderFormat::color_index); }

    RangeRef r_;
    long edge_;
};

std::span<const Member<Border>> Border::Members() {
    using B = Border;
    static const Member<B> members[] = {
        {L"Application", 0x94, kGet, 0, &B::Application},
        {L"LineStyle", 0x77, kProperty, 0, &B::LineStyle},
        {L"Weight", 0x78, kProperty, 0, &B::Weight},
        {L"ColorIndex", 0x61, kProperty, 0, &B::ColorIndex},
    };
    return members;
}

class Borders final : public Automation<Borders> {
public:
    explicit Borders(RangeRef range) : Automation(L"Borders"), r_(std::move(range)) {}
    static std::span<const Member<Borders>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(r_.app)); }
    Variant Count(Call&) { return Variant(6L); }
    // The collection's LineStyle: the four edges of every cell, so the lines
    // inside the range too; a read gives their common style or Null.
    Variant LineStyle(Call& call) {
        constexpr long kEdges[] = {7, 8, 9, 10};  // xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight
        if (call.is_put()) {
            const long style = call.ValueLong();
            WriteFormat(r_, [&](CellFormat& f) {
                for (long edge : kEdges) f.borders[edge].line_style = style;
            });
            return {};
        }
        return ReadFormat(r_, [&](const CellFormat& f) {
            auto style_of = [&](long edge) {
                const auto it = f.borders.find(edge);
                return (it == f.borders.end() ? BorderFormat{} : it->second).line_style;
            };
            for (long edge : kEdges) {
                if (style_of(edge) != style_of(kEdges[0])) {
                    Variant null;
                    null.vt = VT_NULL;
                    return null;
                }
            }
            return Variant(style_of(kEdges[0]));
        });
    }
    Variant Item(Call& call) {
        const long edge = call.Long(0);
        if (edge < 5 || edge > 12) RaiseExcelError(L"Unable to get the Item property of the Borders class");
        return ObjectVariant(platform::MakeComObject<Border, IDispatch>(r_, edge));
    }

    RangeRef r_;
};

std::span<const Member<Borders>> Borders::Members() {
    using B = Borders;
    static const Member<B> members[] = {
        {L"Application", 0x94, kGet, 0, &B::Application},
        {L"Count", 0x76, kGet, 0, &B::Count},
        {L"LineStyle", 0x77, kProperty, 0, &B::LineStyle},
        {L"Item", 0xaa, kGet, 1, &B::Item},
        {L"_Default", 0, kGet, 1, &B::Item},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> BordersObject(const RangeRef& range) { return platform::MakeComObject<Borders, IDispatch>(range); }

}  // namespace excel_standin
