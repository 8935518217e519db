#pragma once
// Reading the range panel's edits as "应用" and the parameter dialog do.

class QLineEdit;
class QWidget;

#include "document/MeasureParams.h"

// Reads the four range edits (x from, x to, y from, y to) and checks them
// as "应用" does: nothing happens while one is empty; a text that is no
// number gets the conversion error, bad ranges the combined message, on
// `parent`. True with `v` filled when the ranges may be applied.
bool ReadRangeEdits(QWidget* parent, const TMeasureParams& p, QLineEdit* const (&edits)[4], float (&v)[4]);
