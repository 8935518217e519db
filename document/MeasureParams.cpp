/*
 * Maps each setting byte of a measurement record to its display text, giving an empty text for any
 * index outside the table.
 */
#include "document/MeasureParams.h"

namespace {

template <std::size_t N>
const char* TextAt(const std::array<const char*, N>& table, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[static_cast<std::size_t>(index)] : "";
}

}  // namespace

const char* ModeText(const TMeasureParams& p)
{
    return TextAt(kModeTexts, p.Mode);
}
const char* SpeedText(const TMeasureParams& p)
{
    return TextAt(kSpeedTexts, p.Speed);
}
const char* SlitText(const TMeasureParams& p)
{
    // Slit runs 1..5, so Slit 1 reads entry 0; Slit 0 becomes index -1 and shows the empty text.
    return TextAt(kSlitTexts, p.Slit - 1);
}
const char* ResponseText(const TMeasureParams& p)
{
    return TextAt(kResponseTexts, p.Response);
}
const char* ScanModeText(const TMeasureParams& p)
{
    return TextAt(kScanModeTexts, p.ScanMode);
}
