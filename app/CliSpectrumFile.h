#pragma once
// A spectrum file opened for a cli file command the way the window opens it,
// with the window's messages for a file it cannot open.

#include <QImage>
#include <cstdio>
#include <memory>
#include <string>

#include "acquisition/ApparaZQ735.h"
#include "acquisition/OfflineDocument.h"
#include "acquisition/SysConfig.h"
#include "app/CliCommand.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "surface/SpImage.h"

namespace cli {

class TSpectrumFile : public TOfflineDocument {
public:
    // ExitOk, or ExitUsage with the window's message on standard error.
    int Open(const std::string& path) { return OpenSpectrum(Model(), path, Date); }

    // The n-th curve of the file (1-based, in slot order), or null.
    TSpCurveZQ735* Curve(int n, int* slot = nullptr)
    {
        int k = 0;
        for (TSpCurveZQ735* c = Graph().FirstCurve(); c != nullptr; c = Graph().NextCurve()) {
            if (++k == n) {
                if (slot != nullptr)
                    *slot = Graph().IndexOfCurve(c);
                return c;
            }
        }
        return nullptr;
    }
};

}  // namespace cli
