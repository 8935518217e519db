#include "acquisition/DetachedGraph.h"

#include <QImage>

#include "acquisition/ApparaZQ735.h"
#include "acquisition/MessageSink.h"
#include "plot/SpGraph735.h"
#include "surface/SpImage.h"

namespace {

class TQuietSink : public TMessageSink {
public:
    void Post(unsigned, intptr_t, intptr_t) override {}
    void ShowError(const std::string&) override {}
};

// The main window's plot at its usual size.
constexpr int kPlotWidth = 1000;
constexpr int kPlotHeight = 600;

}  // namespace

// In the order they are made: each needs the ones before it.
struct TDetachedGraph::TParts {
    TQuietSink Sink;
    QImage Canvas{kPlotWidth, kPlotHeight, QImage::Format_RGB32};
    TSpImage Surface{nullptr, &Canvas, 0, 0, Canvas.width(), Canvas.height()};
    TSpGraph735 Graph{nullptr, &Surface};
    // No 100 % baseline: nothing here measures, and "/dev/null/..." is never a file.
    TApparaZQ735 Model{Sink, Graph, "/dev/null"};
};

TDetachedGraph::TDetachedGraph() : FParts(std::make_unique<TParts>())
{
    FParts->Canvas.fill(Qt::white);
    FParts->Graph.SetStartRanges();
}

TDetachedGraph::~TDetachedGraph() = default;

TApparaZQ735& TDetachedGraph::Model()
{
    return FParts->Model;
}

TSpGraph735& TDetachedGraph::Graph()
{
    return FParts->Graph;
}

const QImage& TDetachedGraph::Picture() const
{
    return FParts->Canvas;
}
