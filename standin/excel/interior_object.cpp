// Interior (fill) of a range.
#include "objects.h"
#include "range_format.h"

namespace excel_standin {
namespace {

using platform::Variant;

class Interior final : public Automation<Interior> {
public:
    explicit Interior(RangeRef range) : Automation(L"Interior"), r_(std::move(range)) {}
    static std::span<const Member<Interior>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(r_.app)); }
    Variant Parent(Call&) { return ObjectVariant(RangeObject(r_)); }
    Variant ColorIndex(Call& call) { return FormatProperty(r_, call, &CellFormat::interior_color_index); }
    Variant Pattern(Call& call) { return FormatProperty(r_, call, &CellFormat::pattern); }

    RangeRef r_;
};

std::span<const Member<Interior>> Interior::Members() {
    using I = Interior;
    static const Member<I> members[] = {
        {L"Application", 0x94, kGet, 0, &I::Application},
        {L"Parent", 0x96, kGet, 0, &I::Parent},
        {L"ColorIndex", 0x61, kProperty, 0, &I::ColorIndex},
        {L"Pattern", 0x5f, kProperty, 0, &I::Pattern},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> InteriorObject(const RangeRef& range) { return platform::MakeComObject<Interior, IDispatch>(range); }

}  // namespace excel_standin
