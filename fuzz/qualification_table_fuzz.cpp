// A qualification reference table read as zq735-cli qualify reads it, then
// used on a small spectrum, so that whatever the reader lets through is also
// safe to qualify with and writes back as a table it reads again.

#include <cstdlib>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "qualify/QualificationTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteInput("input.txt", data, size);
    TQualificationTable t;
    std::string error;
    if (!ReadQualificationTable(path, t, error))
        return 0;
    std::vector<double> x, y;
    for (int i = 0; i < 400; ++i) {
        x.push_back(4000.0 - 9.0 * i);
        y.push_back(90.0 - 40.0 * ((i % 7) == 3));
    }
    (void)QualificationRows(Qualify(QualificationSpectrum(x, y, false), t));
    TQualificationTable again;
    if (!ParseQualificationTable(FormatQualificationTable(t), again, error) ||
        again.Bands.size() != t.Bands.size())
        std::abort();
    return 0;
}
