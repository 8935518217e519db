#pragma once
// A spectrum file opened for a cli command whose result depends on what a
// graph shows (the peak search looks inside the visible range; the data
// table reads the abscissas the segments map): the file's document, drawn by
// a graph of the main window's plot size, as the window would show it.

#include <QImage>
#include <cstdio>
#include <memory>
#include <string>

#include "acquisition/ApparaZQ735.h"
#include "acquisition/DetachedGraph.h"
#include "app/CliCommand.h"
#include "document/SpectrumDocument.h"
#include "formats/SpectrumCurves.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"

namespace cli {

class TSpectrumFile {
public:
    // ExitOk, or ExitUsage with the window's message on standard error.
    int Open(const std::string& path)
    {
        if (const int r = OpenDocument(Document, path); r != ExitOk)
            return r;
        FView.Model().LoadCurves(Document.View(), CurvesOfDocument(Document));
        return ExitOk;
    }

    TApparaZQ735& Model() { return FView.Model(); }
    TSpGraph735& Graph() { return FView.Graph(); }
    // The graph's picture, as the window would show it.
    const QImage& Picture() const { return FView.Picture(); }

    // The n-th curve of the file (1-based, in slot order), or null.
    TSpCurveZQ735* Curve(int n, int* slot = nullptr)
    {
        int k = 0;
        TSpGraph735& graph = FView.Graph();
        for (TSpCurveZQ735* c = graph.FirstCurve(); c != nullptr; c = graph.NextCurve()) {
            if (++k == n) {
                if (slot != nullptr)
                    *slot = graph.IndexOfCurve(c);
                return c;
            }
        }
        return nullptr;
    }

    TSpectrumDocument Document;

private:
    TDetachedGraph FView;
};

}  // namespace cli
