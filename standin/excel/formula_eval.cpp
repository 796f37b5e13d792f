#include "formula_eval.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>
#include <vector>

#include "a1_address.h"
#include "call_log.h"

namespace excel_standin {
namespace {

constexpr int kMaxDepth = 64;

// A value while evaluating: a single value or a block of cells.
struct Operand {
    Operand() = default;
    Operand(CellValue v) : value(std::move(v)) {}  // NOLINT: a value is an operand
    CellValue value;
    const SheetModel* sheet = nullptr;  // set for a block
    Rect block;
};

class Parser {
public:
    Parser(std::wstring_view text, const WorkbookModel* book, const SheetModel& sheet, int depth)
        : text_(text), book_(book), sheet_(sheet), depth_(depth) {}

    CellValue Run() {
        if (!text_.empty() && text_[0] == L'=') ++pos_;
        Operand result = Comparison();
        Skip();
        if (pos_ != text_.size()) throw FormulaSyntaxError();
        return Single(result);
    }

private:
    void Skip() {
        while (pos_ < text_.size() && text_[pos_] == L' ') ++pos_;
    }
    bool Accept(std::wstring_view token) {
        Skip();
        if (text_.substr(pos_, token.size()) == token) {
            pos_ += token.size();
            return true;
        }
        return false;
    }
    void Expect(wchar_t c) {
        Skip();
        if (pos_ >= text_.size() || text_[pos_] != c) throw FormulaSyntaxError();
        ++pos_;
    }

    CellValue Single(const Operand& op) const {
        if (!op.sheet) return op.value;
        if (op.block.rows() == 1 && op.block.columns() == 1) {
            return CurrentValue(book_, *op.sheet, op.block.row1, op.block.col1, depth_ + 1);
        }
        return CellValue::Error(ExcelErrorCode::Value);
    }

    static bool Number(const CellValue& v, double* out) {
        switch (v.kind) {
            case CellValue::Kind::Empty: *out = 0; return true;
            case CellValue::Kind::Number: *out = v.number; return true;
            case CellValue::Kind::Bool: *out = v.boolean ? 1 : 0; return true;
            case CellValue::Kind::Text: {
                wchar_t* end = nullptr;
                *out = std::wcstod(v.text.c_str(), &end);
                return !v.text.empty() && end && *end == 0;
            }
            case CellValue::Kind::Error: return false;
        }
        return false;
    }

    static std::wstring Text(const CellValue& v) {
        switch (v.kind) {
            case CellValue::Kind::Empty: return L"";
            case CellValue::Kind::Number: {
                wchar_t b[64];
                std::swprintf(b, std::size(b), L"%.15g", v.number);
                return b;
            }
            case CellValue::Kind::Bool: return v.boolean ? L"TRUE" : L"FALSE";
            case CellValue::Kind::Text: return v.text;
            case CellValue::Kind::Error: return ErrorText(v.error);
        }
        return L"";
    }

    Operand Comparison() {
        Operand left = Concat();
        for (;;) {
            std::wstring_view op;
            for (std::wstring_view candidate : {L"<>", L"<=", L">=", L"=", L"<", L">"}) {
                if (Accept(candidate)) {
                    op = candidate;
                    break;
                }
            }
            if (op.empty()) return left;
            const CellValue a = Single(left), b = Single(Concat());
            if (a.kind == CellValue::Kind::Error) return {a};
            if (b.kind == CellValue::Kind::Error) return {b};
            int order = 0;
            double x = 0, y = 0;
            if (a.kind != CellValue::Kind::Text && b.kind != CellValue::Kind::Text && Number(a, &x) && Number(b, &y)) {
                order = x < y ? -1 : (x > y ? 1 : 0);
            } else {
                order = _wcsicmp(Text(a).c_str(), Text(b).c_str());
                order = order < 0 ? -1 : (order > 0 ? 1 : 0);
            }
            bool r = false;
            if (op == L"=") r = order == 0;
            else if (op == L"<>") r = order != 0;
            else if (op == L"<") r = order < 0;
            else if (op == L">") r = order > 0;
            else if (op == L"<=") r = order <= 0;
            else r = order >= 0;
            left = {CellValue::Bool(r)};
        }
    }

    Operand Concat() {
        Operand left = Additive();
        while (Accept(L"&")) {
            const CellValue a = Single(left), b = Single(Additive());
            if (a.kind == CellValue::Kind::Error) return {a};
            if (b.kind == CellValue::Kind::Error) return {b};
            left = {CellValue::Text(Text(a) + Text(b))};
        }
        return left;
    }

    Operand Arithmetic(const Operand& l, const Operand& r, wchar_t op) {
        const CellValue a = Single(l), b = Single(r);
        if (a.kind == CellValue::Kind::Error) return {a};
        if (b.kind == CellValue::Kind::Error) return {b};
        double x = 0, y = 0;
        if (!Number(a, &x) || !Number(b, &y)) return {CellValue::Error(ExcelErrorCode::Value)};
        switch (op) {
            case L'+': return {CellValue::Number(x + y)};
            case L'-': return {CellValue::Number(x - y)};
            case L'*': return {CellValue::Number(x * y)};
            case L'/':
                if (y == 0) return {CellValue::Error(ExcelErrorCode::Div0)};
                return {CellValue::Number(x / y)};
            default: return {CellValue::Number(std::pow(x, y))};
        }
    }

    Operand Additive() {
        Operand left = Multiplicative();
        for (;;) {
            if (Accept(L"+")) left = Arithmetic(left, Multiplicative(), L'+');
            else if (Accept(L"-")) left = Arithmetic(left, Multiplicative(), L'-');
            else return left;
        }
    }

    Operand Multiplicative() {
        Operand left = Power();
        for (;;) {
            if (Accept(L"*")) left = Arithmetic(left, Power(), L'*');
            else if (Accept(L"/")) left = Arithmetic(left, Power(), L'/');
            else return left;
        }
    }

    Operand Power() {
        Operand left = Unary();
        while (Accept(L"^")) left = Arithmetic(left, Unary(), L'^');
        return left;
    }

    Operand Unary() {
        if (Accept(L"-")) return Arithmetic({CellValue::Number(0)}, Unary(), L'-');
        if (Accept(L"+")) return Unary();
        Operand primary = Primary();
        if (Accept(L"%")) return Arithmetic(primary, {CellValue::Number(100)}, L'/');
        return primary;
    }

    Operand Primary() {
        Skip();
        if (pos_ >= text_.size()) throw FormulaSyntaxError();
        const wchar_t c = text_[pos_];
        if (c == L'(') {
            ++pos_;
            Operand inner = Comparison();
            Expect(L')');
            return inner;
        }
        if (c == L'"') {
            std::wstring s;
            ++pos_;
            for (;;) {
                if (pos_ >= text_.size()) throw FormulaSyntaxError();
                if (text_[pos_] == L'"') {
                    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == L'"') {
                        s += L'"';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                s += text_[pos_++];
            }
            return {CellValue::Text(s)};
        }
        if (c == L'#') {
            for (std::wstring_view e : {L"#DIV/0!", L"#N/A", L"#NAME?", L"#NULL!", L"#NUM!", L"#REF!", L"#VALUE!"}) {
                if (Accept(e)) {
                    ExcelErrorCode code{};
                    ErrorFromText(e, &code);
                    return {CellValue::Error(code)};
                }
            }
            throw FormulaSyntaxError();
        }
        if (std::iswdigit(c) || c == L'.') {
            const wchar_t* start = text_.data() + pos_;
            wchar_t* end = nullptr;
            const std::wstring rest(text_.substr(pos_));
            const double v = std::wcstod(rest.c_str(), &end);
            const std::size_t used = static_cast<std::size_t>(end - rest.c_str());
            if (used == 0) throw FormulaSyntaxError();
            (void)start;
            // A row range such as 3:4 is not supported in formulas here.
            pos_ += used;
            return {CellValue::Number(v)};
        }
        // A reference, a name or a function: read the word (with sheet prefix).
        std::wstring sheet_name;
        if (c == L'\'') {
            // A quoted sheet name doubles the apostrophes it holds: 'O''Brien'!A1.
            std::size_t end = pos_ + 1;
            for (;; ++end) {
                if (end >= text_.size()) throw FormulaSyntaxError();
                if (text_[end] != L'\'') {
                    sheet_name += text_[end];
                } else if (end + 1 < text_.size() && text_[end + 1] == L'\'') {
                    sheet_name += L'\'';
                    ++end;
                } else {
                    break;
                }
            }
            if (end + 1 >= text_.size() || text_[end + 1] != L'!' || sheet_name.empty()) throw FormulaSyntaxError();
            pos_ = end + 2;
        }
        const std::size_t start = pos_;
        while (pos_ < text_.size() && (std::iswalnum(text_[pos_]) || text_[pos_] == L'$' || text_[pos_] == L'_' ||
                                       text_[pos_] == L'.')) {
            ++pos_;
        }
        std::wstring word(text_.substr(start, pos_ - start));
        if (word.empty()) throw FormulaSyntaxError();
        if (sheet_name.empty() && pos_ < text_.size() && text_[pos_] == L'!') {
            sheet_name = word;
            ++pos_;
            const std::size_t s2 = pos_;
            while (pos_ < text_.size() && (std::iswalnum(text_[pos_]) || text_[pos_] == L'$')) ++pos_;
            word = std::wstring(text_.substr(s2, pos_ - s2));
        }
        Skip();
        if (sheet_name.empty() && pos_ < text_.size() && text_[pos_] == L'(') {
            ++pos_;
            return Function(word);
        }
        if (sheet_name.empty() && (SameName(word, L"TRUE") || SameName(word, L"FALSE"))) {
            return {CellValue::Bool(SameName(word, L"TRUE"))};
        }
        // A cell or block reference.
        std::wstring ref = word;
        if (pos_ < text_.size() && text_[pos_] == L':') {
            const std::size_t save = pos_;
            ++pos_;
            const std::size_t s3 = pos_;
            while (pos_ < text_.size() && (std::iswalnum(text_[pos_]) || text_[pos_] == L'$')) ++pos_;
            const std::wstring second(text_.substr(s3, pos_ - s3));
            if (second.empty()) pos_ = save;
            else ref += L":" + second;
        }
        const SheetModel* target = &sheet_;
        if (!sheet_name.empty()) {
            target = book_ ? book_->Sheet(sheet_name).get() : nullptr;
            if (!target) return {CellValue::Error(ExcelErrorCode::Ref)};
        }
        if (auto parsed = ParseReference(ref); parsed && parsed->areas.size() == 1) {
            Operand op;
            op.sheet = target;
            op.block = parsed->areas.front();
            return op;
        }
        if (sheet_name.empty() && book_) {
            for (const NameModel& name : book_->names) {
                if (!SameName(name.name, word)) continue;
                auto parsed = ParseReference(name.refers_to);
                if (!parsed || parsed->areas.size() != 1) return {CellValue::Error(ExcelErrorCode::Ref)};
                const SheetModel* named = parsed->sheet.empty() ? &sheet_ : book_->Sheet(parsed->sheet).get();
                if (!named) return {CellValue::Error(ExcelErrorCode::Ref)};
                Operand op;
                op.sheet = named;
                op.block = parsed->areas.front();
                return op;
            }
        }
        return {CellValue::Error(ExcelErrorCode::Name)};
    }

    // Every value of the arguments, blocks expanded (empty cells skipped).
    void Collect(const Operand& op, std::vector<CellValue>* values, bool* error, CellValue* first_error) const {
        if (!op.sheet) {
            if (op.value.kind == CellValue::Kind::Error && !*error) {
                *error = true;
                *first_error = op.value;
            }
            values->push_back(op.value);
            return;
        }
        for (const auto& [key, cell] : op.sheet->cells) {
            if (!op.block.contains(key.first, key.second)) continue;
            const CellValue v = CurrentValue(book_, *op.sheet, key.first, key.second, depth_ + 1);
            if (v.kind == CellValue::Kind::Empty) continue;
            if (v.kind == CellValue::Kind::Error && !*error) {
                *error = true;
                *first_error = v;
            }
            if (v.kind == CellValue::Kind::Number) values->push_back(v);
        }
    }

    Operand Function(const std::wstring& name) {
        std::vector<Operand> args;
        Skip();
        if (!Accept(L")")) {
            for (;;) {
                args.push_back(Comparison());
                if (Accept(L")")) break;
                Expect(L',');
            }
        }
        auto numbers = [&](bool* error, CellValue* first_error) {
            std::vector<CellValue> values;
            for (const Operand& a : args) Collect(a, &values, error, first_error);
            std::vector<double> out;
            for (const CellValue& v : values) {
                double x = 0;
                if (Number(v, &x) && v.kind != CellValue::Kind::Text) out.push_back(x);
            }
            return out;
        };
        bool error = false;
        CellValue first_error;
        if (SameName(name, L"SUM") || SameName(name, L"AVERAGE") || SameName(name, L"MIN") || SameName(name, L"MAX") ||
            SameName(name, L"COUNT")) {
            const std::vector<double> xs = numbers(&error, &first_error);
            if (error && !SameName(name, L"COUNT")) return {first_error};
            double sum = 0, lo = 0, hi = 0;
            for (std::size_t i = 0; i < xs.size(); ++i) {
                sum += xs[i];
                lo = i == 0 ? xs[i] : std::min(lo, xs[i]);
                hi = i == 0 ? xs[i] : std::max(hi, xs[i]);
            }
            if (SameName(name, L"SUM")) return {CellValue::Number(sum)};
            if (SameName(name, L"COUNT")) return {CellValue::Number(static_cast<double>(xs.size()))};
            if (SameName(name, L"MIN")) return {CellValue::Number(lo)};
            if (SameName(name, L"MAX")) return {CellValue::Number(hi)};
            if (xs.empty()) return {CellValue::Error(ExcelErrorCode::Div0)};
            return {CellValue::Number(sum / static_cast<double>(xs.size()))};
        }
        if (SameName(name, L"IF")) {
            if (args.size() < 2 || args.size() > 3) throw FormulaSyntaxError();
            const CellValue test = Single(args[0]);
            double x = 0;
            if (test.kind == CellValue::Kind::Error) return {test};
            if (!Number(test, &x)) return {CellValue::Error(ExcelErrorCode::Value)};
            if (x != 0) return {Single(args[1])};
            return args.size() == 3 ? Operand(Single(args[2])) : Operand(CellValue::Bool(false));
        }
        if (SameName(name, L"ROUND") || SameName(name, L"ABS")) {
            const CellValue v = args.empty() ? CellValue{} : Single(args[0]);
            double x = 0, digits = 0;
            if (v.kind == CellValue::Kind::Error) return {v};
            if (!Number(v, &x)) return {CellValue::Error(ExcelErrorCode::Value)};
            if (SameName(name, L"ABS")) return {CellValue::Number(std::fabs(x))};
            if (args.size() > 1 && !Number(Single(args[1]), &digits)) return {CellValue::Error(ExcelErrorCode::Value)};
            const double scale = std::pow(10.0, std::trunc(digits));
            return {CellValue::Number(std::round(x * scale) / scale)};
        }
        if (SameName(name, L"CONCATENATE")) {
            std::wstring s;
            for (const Operand& a : args) {
                const CellValue v = Single(a);
                if (v.kind == CellValue::Kind::Error) return {v};
                s += Text(v);
            }
            return {CellValue::Text(s)};
        }
        if (SameName(name, L"PI")) return {CellValue::Number(3.14159265358979323846)};
        return {CellValue::Error(ExcelErrorCode::Name)};
    }

    std::wstring_view text_;
    std::size_t pos_ = 0;
    const WorkbookModel* book_;
    const SheetModel& sheet_;
    int depth_;
};

}  // namespace

CellValue EvaluateFormula(std::wstring_view formula, const WorkbookModel* book, const SheetModel& sheet, int depth) {
    return Parser(formula, book, sheet, depth).Run();
}

CellValue CurrentValue(const WorkbookModel* book, const SheetModel& sheet, long row, long col, int depth) {
    const Cell* cell = sheet.Find(row, col);
    if (!cell) return {};
    if (!cell->has_formula()) return cell->value;
    if (depth > kMaxDepth) return CellValue::Number(0);  // a circular reference
    try {
        return EvaluateFormula(cell->formula, book, sheet, depth);
    } catch (const FormulaSyntaxError&) {
        return CellValue::Error(ExcelErrorCode::Name);
    }
}

}  // namespace excel_standin
