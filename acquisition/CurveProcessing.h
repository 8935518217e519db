#pragma once
// The processing operations that need a curve's measurement record as well as
// its values: the %T/Abs conversion (the record's Mode says which way, and is
// rewritten) and the arithmetic between two curves (their records must agree
// on range and speed). The window's commands and `zq735-cli process` call
// these same functions. Window thread only: they read and write the model's
// per-slot records.

#include "document/MeasureParams.h"
#include "document/ValueProcessing.h"
#include "spectra/Processing.h"

class TApparaZQ735;
class TSpCurveZQ735;

// Converts the curve of `slot` from %T to Abs or back by its record's Mode,
// then flips Mode and the curve's ordinate title ("吸光度" / "透过率").
// False, with nothing changed, for a slot outside 0 ... 19, an empty slot or
// a curve that is neither %T nor Abs (energy spectra are never converted).
// No repaint.
bool ConvertSlotTA(TApparaZQ735& model, int slot);

// Converts every curve in ascending slot order. Stops at the first curve that
// cannot be converted and returns false: the curves before it stay converted
// and the view is left as it is. Otherwise fits the ordinate view to the
// current curve's new mode (FitViewToCurrentMode), repaints, announces the
// current slot (UM_CURVE_LIST 1) and returns true. False on an empty graph.
bool ConvertAllTA(TApparaZQ735& model);

// The ordinate view after a conversion: -2 ... 2 when the current curve is
// now in Abs, 0 ... 100 otherwise; nothing without a current curve.
void FitViewToCurrentMode(TApparaZQ735& model);

// True when the two curves' points stand at the same abscissas (within a
// tenth of the first curve's smallest spacing), over the points both hold.
// Records can agree in range and speed while the points do not: an imported
// spectrum keeps the spacing of its file.
bool SameGrid(TSpCurveZQ735& a, TSpCurveZQ735& b);

// `first` op k. Returns null when done, or the refusal text, with nothing
// changed: a division by a constant of magnitude 1e-7 or less, or a result
// out of the range of the stored numbers (kOutOfRangeText: a value that
// overflows, or a curve that underflows to nothing but zeros). No repaint.
const char* ArithmeticWithConstant(TSpCurveZQ735& first, TArithmeticOp op, float k);

// The absorption expansion (ScaleAbsorption) with the same refusal of a
// result out of range; null when done (or when |k| <= 1e-6 leaves the curve
// alone).
const char* ExpandAbsorption(TSpCurveZQ735& curve, float k);

// `first` op `second` point by point (see CombineWithValues for points that
// have no partner or a zero divisor); the second curve is not changed and may
// be the first. A second curve whose points lie at other abscissas
// (SameGrid) is interpolated at the first's (PartnerValues). Returns null
// when done, or with nothing changed kRangesDifferText when the records
// differ in XStart, XEnd or Speed, kNoCommonRangeText when the second curve
// holds none of the first's abscissas, or kOutOfRangeText. No repaint. Each curve's lock is held only while
// its own values are read or written.
const char* ArithmeticWithCurve(TSpCurveZQ735& first, const TMeasureParams& firstParams,
                                TSpCurveZQ735& second, const TMeasureParams& secondParams, TArithmeticOp op);
