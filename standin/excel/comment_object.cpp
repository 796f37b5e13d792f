// Comment of a cell.
#include <algorithm>

#include "objects.h"

namespace excel_standin {
namespace {

using platform::Variant;

class Comment final : public Automation<Comment> {
public:
    explicit Comment(RangeRef cell) : Automation(L"Comment"), r_(std::move(cell)) {}
    static std::span<const Member<Comment>> Members();

private:
    Cell* Target() {
        Cell* cell = r_.sheet->Find(r_.areas.front().row1, r_.areas.front().col1);
        if (!cell || !cell->comment) RaiseExcelError();
        return cell;
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(r_.app)); }
    Variant Parent(Call&) { return ObjectVariant(RangeObject(r_)); }
    // Text(Text, Start, Overwrite): sets the text when given, returns it.
    Variant Text(Call& call) {
        Cell* cell = Target();
        if (call.has(0)) {
            const std::wstring text = call.Text(0);
            const long start = call.Long(1, 1);
            const bool overwrite = call.Bool(2, true);
            std::wstring& current = *cell->comment;
            if (start <= 1 && overwrite) {
                current = text;
            } else {
                const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(start > 1 ? start - 1 : 0), current.size());
                current = overwrite ? current.substr(0, at) + text : current.substr(0, at) + text + current.substr(at);
            }
            r_.book->saved = false;
        }
        return Variant(platform::Bstr(std::wstring_view(*cell->comment)));
    }
    Variant Delete(Call&) {
        Cell* cell = Target();
        cell->comment.reset();
        r_.book->saved = false;
        return {};
    }

    RangeRef r_;
};

std::span<const Member<Comment>> Comment::Members() {
    using C = Comment;
    static const Member<C> members[] = {
        {L"Application", 0x94, kGet, 0, &C::Application},
        {L"Parent", 0x96, kGet, 0, &C::Parent},
        {L"Text", 0x8a, kMethod, 3, &C::Text},
        {L"Delete", 0x75, kMethod, 0, &C::Delete},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> CommentObject(const RangeRef& cell) { return platform::MakeComObject<Comment, IDispatch>(cell); }

}  // namespace excel_standin
