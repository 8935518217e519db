/*
 * Reads the link's wait factor from ZQ735_TIME_SCALE once and caches it; bad text falls back to 1.
 */
#include "base/TimeScale.h"

#include <cmath>
#include <cstdlib>

double ParseTimeScale(const char* text)
{
    if (text == nullptr || *text == '\0')
        return 1.0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // "2x" stops before the x, so it gives 1.
    if (end == text || *end != '\0' || !std::isfinite(v) || v < 1.0 || v > 1000.0)
        return 1.0;
    return v;
}

double LinkTimeScale()
{
    static const double scale = ParseTimeScale(std::getenv("ZQ735_TIME_SCALE"));
    return scale;
}
