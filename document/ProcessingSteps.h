#pragma once
// The processing a spectroscopist expects beyond the instrument's own
// commands: baseline correction, Savitzky-Golay smoothing and derivatives,
// normalisation and offset, resampling, scaled subtraction, averaging,
// trimming, Kubelka-Munk and ATR correction. Each step is a value: read from
// the words zq735-cli takes, written back in the same words for the curve's
// processing history, and applied to a curve of the document on its real
// abscissa. The window's commands build the same values, so a curve processed
// by hand and one processed by a script come out the same.

#include <cstdint>
#include <string>
#include <vector>

#include "document/SpectrumDocument.h"

struct TProcessStep {
    enum class TKind : uint8_t {
        BaselineRubber,
        BaselinePoints,
        SavitzkyGolay,
        Normalize,
        Offset,
        Resample,
        Subtract,
        Average,
        Trim,
        KubelkaMunk,
        Atr,
    };
    enum class TNorm : uint8_t { Max, Band, Area, Vector };

    TKind Kind = TKind::Offset;
    std::vector<double> Anchors;  // baseline points: wavenumbers
    int Degree = 0;               // baseline points: 0 straight lines, 1-5 polynomial
    int Window = 0, Order = 0, Deriv = 0;
    TNorm Norm = TNorm::Max;
    double Band = 0;          // normalize band X
    double Value = 0;         // offset C; resample step (0: onto the operand's grid); subtract factor
    bool Auto = false;        // subtract: factor by least squares over From-To
    double From = 0, To = 0;  // subtract --auto, trim
    double CrystalIndex = 2.4, SampleIndex = 1.5, AngleDeg = 45.0, ReferenceWavenumber = 1000.0;
    // The spectra a step takes besides the curve (resample onto, subtract,
    // average with), as the user named them: FILE.ir or FILE.ir:N.
    std::vector<std::string> Operands;
};

// Whether a word starts one of these steps.
bool IsProcessStepName(const std::string& word);

// Reads the step that starts at args[i] and moves i onto its last word.
// False with the reason for a step whose words are wrong.
bool ParseProcessStep(const std::vector<std::string>& args, size_t& i, TProcessStep& step,
                      std::string& error);

// The step in the words ParseProcessStep reads, numbers written so that they
// read back to the same double.
std::string DescribeProcessStep(const TProcessStep& step);

// The curve's abscissas and values in double precision.
std::vector<double> CurveAbscissas(const TDocCurve& curve);
std::vector<double> CurveValues(const TDocCurve& curve);

// Applies the step to the curve. operands: the curves the step's Operands
// name, in order (resample, subtract, average). Empty when done; otherwise
// the operator's message, with the curve unchanged. A step that puts the
// points on another grid (resample, trim, an average over a shorter range)
// gives the curve a new identity; TProcessingUndo::Commit takes it back as a
// replacement. A step done is added to the curve's history.
std::string ApplyProcessStep(TDocCurve& curve, const TProcessStep& step,
                             const std::vector<const TDocCurve*>& operands);

class TCurveStore;
class TProcessingUndo;

// The step on the curve of a store's slot (the window's graph, or a
// document), kept for undo: a curve on the same grid is rewritten in place,
// one on another grid replaces it in its slot. Empty when done, else the
// operator's message with nothing changed.
std::string ApplyProcessStepToSlot(TCurveStore& store, TProcessingUndo& undo, int slot,
                                   const TProcessStep& step, const std::vector<const TDocCurve*>& operands);

// The baseline the step would take off (baseline steps only), for showing it
// before it is applied; empty with the reason in `error` when it cannot.
std::vector<double> StepBaseline(const TDocCurve& curve, const TProcessStep& step, std::string& error);
