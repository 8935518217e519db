#pragma once
// Synthetic spectra for the quantitation tests: a falling abscissa that
// changes spacing at 2000 cm-1 (2 cm-1 above, 1 below), two pure components
// that overlap, and a deterministic pseudo-noise.

#include <cmath>
#include <cstdint>
#include <vector>

#include "quant/Calibration.h"

namespace quanttest {

inline std::vector<double> Abscissa()
{
    std::vector<double> x;
    for (double v = 2400; v > 2000; v -= 2)
        x.push_back(v);
    for (double v = 2000; v >= 1000; v -= 1)
        x.push_back(v);
    return x;
}

// A Gaussian band at 1700 cm-1 and a Lorentzian at 1650 cm-1 that overlap.
inline double Pure1(double x)
{
    const double d = (x - 1700) / 25;
    return std::exp(-0.5 * d * d) + 0.2 * std::exp(-0.5 * ((x - 1400) / 40) * ((x - 1400) / 40));
}
inline double Pure2(double x)
{
    const double d = (x - 1650) / 20;
    return 0.8 / (1 + d * d);
}

// Uniform pseudo-noise of standard deviation `sd`, the same on every run.
class TNoise {
public:
    explicit TNoise(double sd) : Sd(sd) {}
    double operator()()
    {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        const double u = static_cast<double>(State >> 11) / 9007199254740992.0;
        return (2 * u - 1) * std::sqrt(3.0) * Sd;
    }

private:
    double Sd;
    uint64_t State = 12345;
};

inline TQuantStandard Mixture(double c1, double c2, TNoise* noise = nullptr)
{
    TQuantStandard s;
    s.Concentrations = {c1, c2};
    s.X = Abscissa();
    for (double x : s.X)
        s.Y.push_back(0.02 + c1 * Pure1(x) + c2 * Pure2(x) + (noise ? (*noise)() : 0.0));
    return s;
}

}  // namespace quanttest
