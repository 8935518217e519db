// A quantitation method file opened as the program does: read, and when it
// carries a calibration, used to predict a spectrum, so that whatever the
// reader lets through is also safe to compute with.

#include <vector>

#include "fuzz/FuzzSupport.h"
#include "quant/Calibration.h"
#include "quant/QuantMethod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteInput("input.zqm", data, size);
    TQuantMethod m;
    if (!ReadQuantMethod(path, m).empty())
        return 0;
    std::vector<double> x, y;
    for (int i = 0; i < 64; ++i) {
        x.push_back(4000.0 - 50.0 * i);
        y.push_back(0.1 + 0.001 * i);
    }
    (void)PredictQuant(m, x, y);
    std::string text;
    (void)FormatQuantMethod(m, text);
    return 0;
}
