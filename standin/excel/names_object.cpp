// Names: a workbook's defined names, and each Name.
#include <cwctype>

#include "a1_address.h"
#include "objects.h"

namespace excel_standin {
namespace {

using platform::Variant;

// A cell reference in R1C1 style: R and C, each with an optional row or
// column number (R, C, RC, R1, C1, RC1, R1C1), in either case.
bool LooksLikeR1C1Reference(std::wstring_view name) {
    std::size_t i = 0;
    auto part = [&](wchar_t letter) {
        if (i >= name.size() || std::towupper(name[i]) != letter) return false;
        ++i;
        while (i < name.size() && std::iswdigit(name[i])) ++i;
        return true;
    };
    const bool row = part(L'R');
    const bool column = part(L'C');
    return (row || column) && i == name.size();
}

// Excel's rules for a defined name: 1 to 255 characters; a letter, "_" or
// "\" first, then letters, digits, "." and "_"; no cell reference in A1 or
// R1C1 style (which also rules out the single letters R and C).
bool IsValidName(const std::wstring& name) {
    constexpr std::size_t kLongestName = 255;
    if (name.empty() || name.size() > kLongestName) return false;
    if (!std::iswalpha(name[0]) && name[0] != L'_' && name[0] != L'\\') return false;
    for (wchar_t c : name.substr(1)) {
        if (!std::iswalnum(c) && c != L'_' && c != L'.') return false;
    }
    return !ParseReference(name) && !LooksLikeR1C1Reference(name);
}

class Name final : public Automation<Name> {
public:
    Name(AppPtr app, BookPtr book, std::wstring name)
        : Automation(L"Name"), app_(std::move(app)), book_(std::move(book)), name_(std::move(name)) {}
    static std::span<const Member<Name>> Members();

private:
    NameModel& Model() {
        for (NameModel& n : book_->names) {
            if (SameName(n.name, name_)) return n;
        }
        RaiseExcelError();
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant NameText(Call& call) {
        NameModel& model = Model();
        if (call.is_put()) {
            const std::wstring name = call.ValueText();
            if (!IsValidName(name)) RaiseExcelError(L"The name that you entered is not valid.");
            model.name = name_ = name;
            return {};
        }
        return TextVariant(model.name);
    }
    Variant RefersTo(Call& call) {
        NameModel& model = Model();
        if (call.is_put()) {
            model.refers_to = call.ValueText();
            return {};
        }
        return TextVariant(model.refers_to);
    }
    Variant RefersToRange(Call&) {
        const auto parsed = ParseReference(Model().refers_to);
        if (!parsed) RaiseExcelError();
        const SheetPtr sheet = parsed->sheet.empty() ? book_->active_sheet : book_->Sheet(parsed->sheet);
        if (!sheet) RaiseExcelError();
        return ObjectVariant(RangeObject({app_, book_, sheet, parsed->areas}));
    }
    Variant Visible(Call& call) {
        NameModel& model = Model();
        if (call.is_put()) {
            model.visible = call.ValueBool();
            return {};
        }
        return Variant(model.visible);
    }
    Variant Delete(Call&) {
        Model();
        std::erase_if(book_->names, [&](const NameModel& n) { return SameName(n.name, name_); });
        return {};
    }

    AppPtr app_;
    BookPtr book_;
    std::wstring name_;
};

std::span<const Member<Name>> Name::Members() {
    using N = Name;
    static const Member<N> members[] = {
        {L"Application", 0x94, kGet, 0, &N::Application},
        {L"Name", 0x6e, kProperty, 0, &N::NameText},
        {L"_Default", 0, kGet, 0, &N::RefersTo},
        {L"RefersTo", 0x3aa, kProperty, 0, &N::RefersTo},
        {L"Value", 0x6, kProperty, 0, &N::RefersTo},
        {L"RefersToRange", 0x488, kGet, 0, &N::RefersToRange},
        {L"Visible", 0x22e, kProperty, 0, &N::Visible},
        {L"Delete", 0x75, kMethod, 0, &N::Delete},
    };
    return members;
}

class Names final : public Automation<Names> {
public:
    Names(AppPtr app, BookPtr book) : Automation(L"Names"), app_(std::move(app)), book_(std::move(book)) {}
    static std::span<const Member<Names>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Count(Call&) { return Variant(static_cast<long>(book_->names.size())); }
    Variant Item(Call& call) {
        const VARIANT& index = call.at(0);
        if (index.vt == VT_BSTR) {
            const std::wstring wanted = call.Text(0);
            for (const NameModel& n : book_->names) {
                if (SameName(n.name, wanted)) return ObjectVariant(platform::MakeComObject<Name, IDispatch>(app_, book_, n.name));
            }
            RaiseHresult(DISP_E_BADINDEX);
        }
        const long i = call.Long(0);
        if (i < 1 || i > static_cast<long>(book_->names.size())) RaiseHresult(DISP_E_BADINDEX);
        return ObjectVariant(
            platform::MakeComObject<Name, IDispatch>(app_, book_, book_->names[static_cast<std::size_t>(i - 1)].name));
    }
    // Add(Name, RefersTo, Visible, ...): replaces a name of the same spelling.
    Variant Add(Call& call) {
        const std::wstring name = call.Text(0);
        if (!IsValidName(name)) RaiseExcelError(L"The name that you entered is not valid.");
        // RefersTo: a Range object, or a formula text.
        std::wstring refers_to;
        if (call.has(1) && call.at(1).vt == VT_DISPATCH) {
            auto range = RangeOf(call.Object(1).get());
            if (!range) RaiseExcelError();
            std::wstring qualifier = SheetQualifier(range->sheet->name);
            if (range->book != book_) {
                // A range of another workbook is named with that workbook:
                // [Book2]Sheet1, or '[Book2]My data' when quoted.
                const std::wstring book = L"[" + range->book->name + L"]";
                qualifier = qualifier.front() == L'\'' ? L"'" + book + qualifier.substr(1) : book + qualifier;
            }
            refers_to = L"=" + qualifier + L"!" + AreaAddress(range->areas.front(), true, true);
        } else {
            refers_to = call.Text(1, L"");
        }
        const bool visible = call.Bool(2, true);
        std::erase_if(book_->names, [&](const NameModel& n) { return SameName(n.name, name); });
        book_->names.push_back({name, refers_to, visible});
        book_->saved = false;
        return ObjectVariant(platform::MakeComObject<Name, IDispatch>(app_, book_, name));
    }

    AppPtr app_;
    BookPtr book_;
};

std::span<const Member<Names>> Names::Members() {
    using N = Names;
    static const Member<N> members[] = {
        {L"Application", 0x94, kGet, 0, &N::Application},
        {L"Count", 0x76, kGet, 0, &N::Count},
        {L"Item", 0xaa, kGet, 3, &N::Item},
        {L"_Default", 0, kGet, 3, &N::Item},
        {L"Add", 0xb5, kMethod, 11, &N::Add},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> NamesObject(const AppPtr& app, const BookPtr& book) {
    return platform::MakeComObject<Names, IDispatch>(app, book);
}

}  // namespace excel_standin
