// The qualification history read as zq735-cli qualify --history reads it,
// with the drift worked out and the rows written back: what the reader lets
// through must read again the same.

#include <cstdlib>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "qualify/QualificationHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteInput("input.csv", data, size);
    std::vector<THistoryRow> rows;
    std::string error;
    if (!ReadQualificationHistory(path, rows, error))
        return 0;
    (void)BandDrifts(rows);
    std::vector<THistoryRow> again;
    if (!ParseQualificationHistory(FormatQualificationHistory(rows), again, error) ||
        again.size() != rows.size())
        std::abort();
    return 0;
}
