#pragma once
// The window's graph and instrument model without a window or an instrument,
// for tests of what the window does with files: a graph on a picture of the
// main window's plot size. Needs a QGuiApplication (fonts are measured).

#include <QImage>

#include "acquisition/ApparaZQ735.h"
#include "acquisition/MessageSink.h"
#include "plot/SpGraph735.h"
#include "surface/SpImage.h"
#include "tests/acquisition/EngineFixture.h"

class TGraphModel {
public:
    TGraphModel()
    {
        FCanvas.fill(Qt::white);
        FGraph.SetStartRanges();
    }
    TApparaZQ735& Model() { return FModel; }
    TSpGraph735& Graph() { return FGraph; }
    TScanDateTime Date;

private:
    class TQuietSink : public TMessageSink {
    public:
        void Post(unsigned, intptr_t, intptr_t) override {}
        void ShowError(const std::string&) override {}
    };
    // Made before the graph, which measures its fonts.
    QGuiApplication& FApp = TestGuiApp();
    TQuietSink FSink;
    QImage FCanvas{1000, 600, QImage::Format_RGB32};
    TSpImage FSurface{nullptr, &FCanvas, 0, 0, FCanvas.width(), FCanvas.height()};
    TSpGraph735 FGraph{nullptr, &FSurface};
    TApparaZQ735 FModel{FSink, FGraph, "/dev/null"};
};
