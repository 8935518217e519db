// SPC import: the bytes read, then put into a model's free curve slots as
// "导入…" does (as many as fit, the rest left out).

#include <string_view>
#include <vector>

#include "acquisition/ModelSpectra.h"
#include "formats/Spc.h"
#include "formats/SpectrumFiles.h"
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
    if (!ReadSpc(std::string_view(reinterpret_cast<const char*>(data), size), spectra, error))
        return 0;
    document.Model().ClearAll();
    KeepWhatFits(spectra, 20);
    AddSpectraToModel(document.Model(), spectra, error);
    return 0;
}
