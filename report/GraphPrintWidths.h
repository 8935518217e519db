#pragma once
// The line widths of the printed graph, a print setting: the curves as one
// stroke thick enough for any printer, the grid, frame and label leaders
// thinner, so the spectrum stands out from them.

struct TPrintLineWidths {
    float CurveMm = 0.25f;
    float GridMm = 0.10f;
};

// The range a width may take, in millimetres.
inline constexpr float kPrintLineMinMm = 0.05f;
inline constexpr float kPrintLineMaxMm = 2.0f;

// Each width kept within [kPrintLineMinMm, kPrintLineMaxMm]; a width that is
// no number takes its default.
TPrintLineWidths ClampPrintLineWidths(const TPrintLineWidths& widths);
