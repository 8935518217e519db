// CSV import: the text read, then put into a model's free curve slots as
// "导入…" does.

#include <string_view>

#include "acquisition/ModelSpectra.h"
#include "formats/Csv.h"
#include "formats/SpectrumCurves.h"
#include "fuzz/FuzzGuiApp.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::MakeGuiApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::TGraphModel document;
    std::vector<TSpectrum> spectra;
    std::string error;
    if (!ReadCsv(std::string_view(reinterpret_cast<const char*>(data), size), spectra, error))
        return 0;
    document.Model().ClearAll();
    AddSpectraToModel(document.Model(), spectra, error);
    return 0;
}
