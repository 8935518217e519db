#pragma once
// The graph draws with fonts, which need a QGuiApplication; one for the whole
// run, on the offscreen platform.

#include <QGuiApplication>
#include <QImage>

#include "acquisition/ApparaZQ735.h"
#include "acquisition/MessageSink.h"
#include "plot/SpGraph735.h"
#include "surface/SpImage.h"

namespace fuzz {

inline void MakeGuiApp()
{
    static int argc = 1;
    static char name[] = "zq735-fuzz";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() != nullptr)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: libFuzzer leaves through exit(), after which Qt's
    // own statics may already be gone.
    new QGuiApplication(argc, argv);
}

// The window's graph and model without a window: what "打开" and "导入…"
// fill. One for the whole run, as the window keeps one.
class TGraphModel {
public:
    TGraphModel()
    {
        FCanvas.fill(Qt::white);
        FGraph.SetStartRanges();
    }
    TApparaZQ735& Model() { return FModel; }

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
    TApparaZQ735 FModel{FSink, FGraph, "/dev/null"};
};

}  // namespace fuzz
