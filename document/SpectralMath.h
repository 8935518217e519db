#pragma once
// Processing on a spectrum's real abscissa: plain functions of abscissas x
// and values y (double precision, x strictly monotonic, falling or rising).
// A scan of this instrument has two spacings, one on each side of 2000 cm-1;
// everything here works in units of the abscissa (per cm-1), never in index
// steps, so nothing jumps at the change of spacing.

#include <string>
#include <vector>

// --- baselines -------------------------------------------------------------

// The rubber band: the lower convex hull of the points (upper = true: the
// upper hull, for a spectrum in transmittance), as a baseline at every x.
std::vector<double> RubberBandBaseline(const std::vector<double>& x, const std::vector<double>& y,
                                       bool upper);

// A baseline through anchor abscissas, each taking the spectrum's value there
// (the anchor snaps to the curve). degree 0: straight lines from anchor to
// anchor, the outer ones going on beyond (one anchor: a level line); degree
// 1-5: the least-squares
// polynomial through the anchors. False, with the reason, for anchors
// outside the data, fewer anchors than the degree needs, or a degree out of
// range.
bool AnchorBaseline(const std::vector<double>& x, const std::vector<double>& y,
                    const std::vector<double>& anchors, int degree, std::vector<double>& baseline,
                    std::string& error);

// --- Savitzky-Golay ----------------------------------------------------------

// The least-squares polynomial of `order` over `window` points around each
// point (the window kept inside the data at the ends), evaluated at the
// point: its value (deriv 0) or its deriv-th derivative per unit of x.
// Where the points are evenly spaced this is the classical convolution;
// where the spacing changes inside a window the fit is made on the real
// abscissas. window odd, 5-25; order 2-4 and below window; deriv 0-order.
bool SavitzkyGolay(const std::vector<double>& x, const std::vector<double>& y, int window, int order,
                   int deriv, std::vector<double>& out, std::string& error);

// --- interpolation -----------------------------------------------------------

// The values at `at` by cubic Hermite interpolation with slopes from the
// neighbouring points (exact for straight lines and parabolas on any
// spacing, so band positions and areas are kept); `at` outside the data
// takes the nearer end value.
std::vector<double> ResampleValues(const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<double>& at);
// The value at one abscissa, linear between the neighbouring points.
double LinearAt(const std::vector<double>& x, const std::vector<double>& y, double at);

// --- measures ------------------------------------------------------------------

// The trapezoidal area under |y| over |dx|.
double AbsoluteArea(const std::vector<double>& x, const std::vector<double>& y);

// The factor f that makes y - f * ref - c smallest in least squares over the
// points with x in [lo, hi] (either order), c a free offset. False when the
// region holds fewer than 3 points or ref is flat there.
bool LeastSquaresFactor(const std::vector<double>& x, const std::vector<double>& y,
                        const std::vector<double>& ref, double lo, double hi, double& factor,
                        std::string& error);

// --- ATR ---------------------------------------------------------------------------

// The penetration depth in micrometres of the evanescent wave at wavenumber
// nu (cm-1) into a sample of index nSample on a crystal of index nCrystal at
// an angle of incidence of angleDeg; 0 when there is no total reflection.
double PenetrationDepth(double nu, double nCrystal, double nSample, double angleDeg);
