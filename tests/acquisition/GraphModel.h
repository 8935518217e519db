#pragma once
// The window's graph and instrument model without a window or an instrument,
// for tests of what the window does with files: a graph on a picture of the
// main window's plot size. Needs a QGuiApplication (fonts are measured).

#include "acquisition/ApparaZQ735.h"
#include "acquisition/DetachedGraph.h"
#include "plot/SpGraph735.h"
#include "tests/acquisition/EngineFixture.h"

class TGraphModel {
public:
    TApparaZQ735& Model() { return FView.Model(); }
    TSpGraph735& Graph() { return FView.Graph(); }
    TScanDateTime Date;

private:
    // Made before the graph, which measures its fonts.
    QGuiApplication& FApp = TestGuiApp();
    TDetachedGraph FView;
};
