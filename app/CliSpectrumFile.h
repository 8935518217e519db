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
#include "acquisition/MessageSink.h"
#include "app/CliCommand.h"
#include "document/SpectrumDocument.h"
#include "formats/SpectrumCurves.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "surface/SpImage.h"

namespace cli {

class TSpectrumFile {
public:
    TSpectrumFile()
    {
        FCanvas.fill(Qt::white);
        FGraph.SetStartRanges();
    }

    // ExitOk, or ExitUsage with the window's message on standard error.
    int Open(const std::string& path)
    {
        if (const int r = OpenDocument(Document, path); r != ExitOk)
            return r;
        FModel.LoadCurves(Document.View(), CurvesOfDocument(Document));
        return ExitOk;
    }

    TApparaZQ735& Model() { return FModel; }
    TSpGraph735& Graph() { return FGraph; }
    // The graph's picture, as the window would show it.
    const QImage& Picture() const { return FCanvas; }

    // The n-th curve of the file (1-based, in slot order), or null.
    TSpCurveZQ735* Curve(int n, int* slot = nullptr)
    {
        int k = 0;
        for (TSpCurveZQ735* c = FGraph.FirstCurve(); c != nullptr; c = FGraph.NextCurve()) {
            if (++k == n) {
                if (slot != nullptr)
                    *slot = FGraph.IndexOfCurve(c);
                return c;
            }
        }
        return nullptr;
    }

    TSpectrumDocument Document;

private:
    class TQuietSink : public TMessageSink {
    public:
        void Post(unsigned, intptr_t, intptr_t) override {}
        void ShowError(const std::string&) override {}
    };
    TQuietSink FSink;
    QImage FCanvas{1000, 600, QImage::Format_RGB32};
    TSpImage FSurface{nullptr, &FCanvas, 0, 0, FCanvas.width(), FCanvas.height()};
    TSpGraph735 FGraph{nullptr, &FSurface};
    // No 100 % baseline: nothing here measures, and "/dev/null/..." is never a file.
    TApparaZQ735 FModel{FSink, FGraph, "/dev/null"};
};

}  // namespace cli
