#pragma once
// The measurement panel's read-outs of the instrument: the wavenumber the
// monochromator stands at, the value measured there, and (in debug mode) the
// slit, filter and shutter motors' steps. It turns the worker's position and
// reading messages into the labels' texts; nothing else writes them while
// the instrument reports.

#include <cstdint>

class QLabel;

struct TReadoutLabels {
    QLabel* Wavenumber = nullptr;
    QLabel* Value = nullptr;
    QLabel* SlitSteps = nullptr;
    QLabel* FilterSteps = nullptr;
    QLabel* ShutterSteps = nullptr;
};

class TInstrumentReadout {
public:
    explicit TInstrumentReadout(const TReadoutLabels& labels) : FLabels(labels) {}

    // A motor's position in tenths: of a wavenumber (motor 0) or of a step
    // (1 slit, 2 filter, 4 shutter). Other motors are not shown.
    void ShowPosition(int motor, intptr_t tenths);
    // A reading: the wavenumber in hundredths, the value in ten-thousandths.
    void ShowReading(intptr_t wavenumberHundredths, intptr_t valueTenThousandths);

private:
    TReadoutLabels FLabels;
};
