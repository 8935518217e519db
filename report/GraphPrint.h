#pragma once
// The graph drawn again for paper. A stretched copy of the screen picture
// would print every screen pixel as a block of printer pixels; instead a
// second graph is laid out on the target rectangle at the device's own
// resolution, given the screen graph's limits, view, grid, colours and a
// copy of each curve (values, descriptor, peak and valley marks, point
// labels), and drawn through the very code that draws the screen, with the
// lines as wide on paper as the print setting asks. Text stays text and
// lines stay lines, so a PDF keeps them as vectors.

#include <QFont>
#include <QRect>
#include <vector>

#include "plot/GraphGeometry.h"
#include "report/GraphPrintWidths.h"
#include "spectra/LabelPlacement.h"

class QPainter;
class TSpGraph735;

// Draws `screen`'s graph into `target` (device pixels of `painter`) with the
// labels in the screen's 12-pixel font scaled from 96 pixels per inch to
// `dpi`, and the lines `widths` wide. The painter's state is restored
// afterwards; `screen` is only read (each curve under its own lock while it
// is copied). Returns the boxes of the labels drawn on the plot, in the
// painter's device pixels.
std::vector<TLabelBox> DrawGraphForPrint(TSpGraph735& screen, QPainter& painter, const QRect& target,
                                         double dpi, const TPrintLineWidths& widths = {});

// The labels' font at `dpi`, and the frame and plot rectangles of the graph
// that DrawGraphForPrint lays out in a w x h target: for what the page puts
// around the graph (the axis titles, the margin to the frame).
QFont GraphPrintFont(double dpi);
TGraphLayout GraphPrintLayout(int w, int h, double dpi);
