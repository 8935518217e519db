#pragma once
// The window's graph and instrument model without a window or an instrument:
// a graph on a picture of the main window's plot size, with the start ranges
// the window opens with, and a model whose messages go nowhere and which
// reads no baseline. What the cli commands that depend on what a graph shows
// (peaks, table), the file fuzz targets and the file tests open files into;
// the very classes and calls the window uses, built in one place. Needs a
// QGuiApplication: the graph measures its fonts.

#include <memory>

class QImage;
class TApparaZQ735;
class TSpGraph735;

class TDetachedGraph {
public:
    TDetachedGraph();
    ~TDetachedGraph();
    TDetachedGraph(const TDetachedGraph&) = delete;
    TDetachedGraph& operator=(const TDetachedGraph&) = delete;

    TApparaZQ735& Model();
    TSpGraph735& Graph();
    // The graph's picture, as the window would show it.
    const QImage& Picture() const;

private:
    struct TParts;
    std::unique_ptr<TParts> FParts;
};
