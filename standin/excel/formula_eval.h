// A small formula evaluator, enough for formulas that tests and the DLL put
// into cells: numbers, "texts", TRUE/FALSE, error literals, cell and range
// references (also on other sheets and through defined names), the operators
// + - * / ^ & = <> < > <= >= and unary minus, parentheses, and the functions
// SUM, AVERAGE, MIN, MAX, COUNT, IF, ROUND, ABS, CONCATENATE, PI. A name or
// function it does not know gives #NAME?, division by zero #DIV/0!.
#pragma once
#include <stdexcept>
#include <string_view>

#include "excel_model.h"

namespace excel_standin {

// A formula that does not parse; Excel refuses to take it.
class FormulaSyntaxError : public std::runtime_error {
public:
    FormulaSyntaxError() : std::runtime_error("formula syntax") {}
};

// Evaluates "=..." on the sheet; raises FormulaSyntaxError.
CellValue EvaluateFormula(std::wstring_view formula, const WorkbookModel* book, const SheetModel& sheet, int depth = 0);
// The cell's current value: its constant, or its formula evaluated now.
CellValue CurrentValue(const WorkbookModel* book, const SheetModel& sheet, long row, long col, int depth = 0);

}  // namespace excel_standin
