#pragma once
// The %T at a band of a sample's spectrum as a scan at 1 cm-1 steps would
// see it: the lowest point within 8 cm-1 of the band's centre, which must lie
// within 1 cm-1 of it and below both its neighbours.

#include <gtest/gtest.h>

#include <cstdlib>

#include "sim/SampleSpectrum.h"

inline double ValleyAt(const TSampleSpectrum& s, int centre)
{
    int lowest = centre;
    for (int x = centre - 8; x <= centre + 8; ++x)
        if (s.TransmittanceAt(x) < s.TransmittanceAt(lowest))
            lowest = x;
    EXPECT_LE(std::abs(lowest - centre), 1);
    const double t = s.TransmittanceAt(lowest);
    EXPECT_LT(t, s.TransmittanceAt(lowest - 1));
    EXPECT_LT(t, s.TransmittanceAt(lowest + 1));
    return t;
}
