#pragma once
// The processing of a spectrum's values: ordinate conversion between
// transmittance and absorbance, absorption expansion, the 7-point smoothing,
// the first difference, and point-by-point arithmetic, each with the checks
// that refuse a result the stored numbers cannot hold. The window's commands
// (on the curves of its graph) and `zq735-cli process` (on a document) both
// come down to these, so a spectrum processed by hand and one processed by a
// script come out bit for bit the same.
//
// The array forms (…Values) touch nothing but the array. The TDocCurve forms
// change the curve and nothing else; the caller tells the document.

#include <cstdint>
#include <vector>

#include "document/CurveInfo.h"
#include "document/MeasureParams.h"
#include "document/SpectrumDocument.h"

// The operator's messages of these operations (UTF-8).
inline constexpr const char* kConvertRefusedText = "无法进行 透过率<-->吸光度 转换";
inline constexpr const char* kDivisorTooSmallText = "除数太小，不能进行运算";
inline constexpr const char* kRangesDifferText = "波数范围不一样\n或扫描速度不一样\n无法进行运算";
inline constexpr const char* kNoCommonRangeText = "两条谱线的数据点没有共同的横坐标范围\n无法进行运算";
inline constexpr const char* kOutOfRangeText = "运算结果超出数值范围\n无法进行运算";

// --- ordinate conversion ---------------------------------------------------

// %T -> Abs: 2 - log10(v) for v > 1e-6, else exactly 4.0 (a zero, negative
// or vanishing transmittance has no logarithm; 4.0 is as dark as the
// instrument reads). Abs -> %T: 10^(2 - a). Worked in double precision.
void TransmittanceToAbsorbance(float* v, int32_t n);
void AbsorbanceToTransmittance(float* v, int32_t n);

// Converts values from %T to Abs or back by the record's Mode, then flips
// Mode and the descriptor's ordinate title ("吸光度" / "透过率"). False, with
// nothing changed, for a record that is neither %T nor Abs (energy spectra
// are never converted).
bool ConvertValuesTA(TMeasureParams& params, TCurveInfo& info, float* v, int32_t n);
bool ConvertCurveTA(TDocCurve& curve);
// The ordinate view after a conversion: -2 ... 2 for a curve now in Abs,
// 0 ... 100 otherwise; the abscissas stay.
TDocView ViewFittedToMode(TDocView view, const TMeasureParams& params);

// --- smoothing and derivative ------------------------------------------------

// One forward pass of the 7-point quadratic kernel (-2 3 6 7 6 3 -2)/21: the
// left neighbours are the values already smoothed, the right ones still raw
// (the last four points see the last raw value on their right). The result
// is therefore not symmetric about a spike, which is how the instrument's
// spectra have always been smoothed.
void SmoothValues(float* v, int32_t n);
// The unscaled difference: v[i+1] - v[i-1] inside, one-sided at both ends
// (0 for a single point). No division by the step or by 2.
void DifferentiateValues(float* v, int32_t n);

// --- arithmetic ---------------------------------------------------------------

enum TArithmeticOp : int { ArithAdd = 0, ArithSub = 1, ArithMul = 2, ArithDiv = 3 };

// Below this a divisor counts as zero.
inline constexpr float kArithmeticZero = 1e-7f;

// a[i] = a[i] op k for every i. The caller has refused a divisor near zero.
void CombineWithConstant(float* a, int32_t n, TArithmeticOp op, float k);
// a[i] = a[i] op b[i] for i < min(na, nb): the points of a beyond the second
// curve's end, and those whose partner is NaN, have no partner and keep their
// values. A divisor point with magnitude below 1e-7 leaves a[i] as it was. a
// and b may be the same array.
void CombineWithValues(float* a, int32_t na, const float* b, int32_t nb, TArithmeticOp op);

// The checked forms: null when done, or the refusal text with the values
// unchanged. A division by a constant of magnitude 1e-7 or less gives
// kDivisorTooSmallText; a result that overflows, or a scaling that wipes the
// values out to zeros, kOutOfRangeText. The absorption expansion divides by
// k (|k| <= 1e-6 leaves the values alone).
const char* CombineWithConstantChecked(float* a, int32_t n, TArithmeticOp op, float k);
const char* ExpandValuesChecked(float* a, int32_t n, float k);
// `b` is a copy, never a view of `a`'s array that the change could move.
const char* CombineWithValuesChecked(float* a, int32_t na, const std::vector<float>& b, TArithmeticOp op);

// The two curves of an arithmetic operation must be measured over the same
// range at the same speed.
bool SameScanRange(const TMeasureParams& a, const TMeasureParams& b);
// True when two curves' points stand at the same abscissas (within a tenth
// of the first curve's smallest spacing), over the points both hold: records
// can agree in range and speed while the points do not (an imported spectrum
// keeps the spacing of its file).
bool SameAbscissas(const std::vector<double>& xa, const std::vector<double>& xb);

// The second curve's values as partners of the first curve's points, given
// both curves' abscissas: the values as they are when the points stand at
// the same abscissas as far as both go; else interpolated (cubic Hermite,
// which keeps band positions and areas) at each point of the first within
// the second's range, a point outside it having no partner (NaN). Empty when
// the ranges have no point of the first in common.
std::vector<float> PartnerValues(const std::vector<double>& xa, const std::vector<double>& xb,
                                 const std::vector<float>& b);

// The curve forms of the document: the same checks, then the same change.
const char* ArithmeticWithConstant(TDocCurve& first, TArithmeticOp op, float k);
const char* ExpandAbsorption(TDocCurve& curve, float k);
// `first` op `second` point by point; the second curve is not changed and may
// be the first. kRangesDifferText when the records differ in XStart, XEnd or
// Speed. A second curve whose points lie at other abscissas is interpolated
// at the first's (PartnerValues); kNoCommonRangeText when it holds none of them.
const char* ArithmeticWithCurve(TDocCurve& first, const TDocCurve& second, TArithmeticOp op);
void Smooth(TDocCurve& curve);
void Differentiate(TDocCurve& curve);
