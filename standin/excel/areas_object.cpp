// Areas: the blocks of a range, each as a range of its own.
#include "objects.h"

namespace excel_standin {
namespace {

using platform::Variant;

class Areas final : public Automation<Areas> {
public:
    explicit Areas(RangeRef range) : Automation(L"Areas"), r_(std::move(range)) {}
    static std::span<const Member<Areas>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(r_.app)); }
    Variant Count(Call&) { return Variant(static_cast<long>(r_.areas.size())); }
    Variant Item(Call& call) {
        const long i = call.Long(0);
        if (i < 1 || i > static_cast<long>(r_.areas.size())) RaiseHresult(DISP_E_BADINDEX);
        return ObjectVariant(RangeObject({r_.app, r_.book, r_.sheet, {r_.areas[static_cast<std::size_t>(i - 1)]}}));
    }

    RangeRef r_;
};

std::span<const Member<Areas>> Areas::Members() {
    using A = Areas;
    static const Member<A> members[] = {
        {L"Application", 0x94, kGet, 0, &A::Application},
        {L"Count", 0x76, kGet, 0, &A::Count},
        {L"Item", 0xaa, kGet, 1, &A::Item},
        {L"_Default", 0, kGet, 1, &A::Item},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> AreasObject(const RangeRef& range) { return platform::MakeComObject<Areas, IDispatch>(range); }

}  // namespace excel_standin
