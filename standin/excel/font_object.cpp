// Font of a range.
#include "objects.h"
#include "range_format.h"

namespace excel_standin {
namespace {

using platform::Variant;

class Font final : public Automation<Font> {
public:
    explicit Font(RangeRef range) : Automation(L"Font"), r_(std::move(range)) {}
    static std::span<const Member<Font>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(r_.app)); }
    Variant Parent(Call&) { return ObjectVariant(RangeObject(r_)); }
    Variant Name(Call& call) { return FormatProperty(r_, call, &CellFormat::font_name); }
    Variant Size(Call& call) { return FormatProperty(r_, call, &CellFormat::font_size); }
    Variant Bold(Call& call) { return FormatProperty(r_, call, &CellFormat::bold); }
    Variant Italic(Call& call) { return FormatProperty(r_, call, &CellFormat::italic); }
    Variant Strikethrough(Call& call) { return FormatProperty(r_, call, &CellFormat::strikethrough); }
    Variant Underline(Call& call) { return FormatProperty(r_, call, &CellFormat::underline); }
    Variant ColorIndex(Call& call) { return FormatProperty(r_, call, &CellFormat::font_color_index); }

    RangeRef r_;
};

std::span<const Member<Font>> Font::Members() {
    using F = Font;
    static const Member<F> members[] = {
        {L"Application", 0x94, kGet, 0, &F::Application},
        {L"Parent", 0x96, kGet, 0, &F::Parent},
        {L"Name", 0x6e, kProperty, 0, &F::Name},
        {L"Size", 0x68, kProperty, 0, &F::Size},
        {L"Bold", 0x60, kProperty, 0, &F::Bold},
        {L"Italic", 0x65, kProperty, 0, &F::Italic},
        {L"Strikethrough", 0x69, kProperty, 0, &F::Strikethrough},
        {L"Underline", 0x6a, kProperty, 0, &F::Underline},
        {L"ColorIndex", 0x61, kProperty, 0, &F::ColorIndex},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> FontObject(const RangeRef& range) { return platform::MakeComObject<Font, IDispatch>(range); }

}  // namespace excel_standin
