// Adding a series from a range, and recovering a series' range texts.
#pragma once
#include "platform/dispatch_call.h"

// SeriesCollection.Add of the range, by rows when it is one row high and by
// columns otherwise. A failure of Add itself is dropped; the caller reaches
// the new series by its index.
void XL__add_series(IDispatch* collection, IDispatch* range);

// The range text of the series' x values (selector 1) or values (any other
// selector), taken from its formula =SERIES(name,x values,values,order) by
// argument and without its sheet. An argument that is no reference (literal
// arrays, no x values) gives the empty text. *text is host memory
// (g_hostAlloc) for the caller to free.
void XL__series_range_text(IDispatch* series, int selector, char** text);
