/*
 * Stores a quantitation method's text, then one result row per sample and analyte under the
 * method's id; the method is added first because the rows need that id.
 */
#include "archive/ArchiveQuant.h"

#include <cmath>

bool ArchiveQuantResults(TArchive& archive, const TQuantMethod& method,
                         const std::vector<std::string>& samples,
                         const std::vector<std::vector<TQuantPrediction>>& predictions, int64_t& methodId,
                         std::string& error)
{
    // Each sample needs its own list of predictions, matched by position.
    if (samples.size() != predictions.size()) {
        error = "样品与结果不相配";
        return false;
    }
    std::string text;
    if (std::string why = FormatQuantMethod(method, text); !why.empty()) {
        error = why;
        return false;
    }
    if (!archive.AddQuantMethod(method.Name, text, methodId, error))
        return false;
    std::vector<TArchivedResult> rows;
    for (size_t i = 0; i < samples.size(); ++i)
        for (size_t k = 0; k < method.Analytes.size(); ++k) {
            TQuantPrediction p;
            if (k < predictions[i].size())
                p = predictions[i][k];
            else
                p.Error = "无结果";
            TArchivedResult r;
            r.Sample = samples[i];
            r.Analyte = method.Analytes[k].Name;
            r.Unit = method.Analytes[k].Unit;
            r.Error = p.Error;
            const bool ok = p.Error.empty();
            // A row with an error carries NaN values and an empty Range; BelowRange takes
            // precedence over AboveRange.
            r.Value = ok ? p.Value : NAN;
            r.Low = ok ? p.Low : NAN;
            r.High = ok ? p.High : NAN;
            r.Range = !ok ? "" : p.BelowRange ? "below" : p.AboveRange ? "above" : "inside";
            rows.push_back(std::move(r));
        }
    // methodId is already set even when storing the rows fails.
    return archive.AddQuantResults(methodId, rows, error);
}
