/*
 * Fills the working-curve table from a one-band height method. Every standard is measured and
 * checked before the table is touched, so a bad standard leaves it as it was. Then the table is
 * reset, each standard gets one row with its height and its first concentration, and the curve is
 * built.
 */
#include "quant/QuantWorkingCurve.h"

#include <cmath>

std::string BuildWorkingCurve(const TQuantAnalyte& analyte, const std::vector<TQuantStandard>& standards,
                              TNDTable& table)
{
    if (analyte.Measure != EQuantMeasure::Height || analyte.Bands.size() != 1)
        return "工作曲线取谱带高度：方法须为单一谱带的峰高";
    if (standards.size() < 2 || standards.size() > static_cast<size_t>(TNDTable::MaxItems))
        return "工作曲线需要 2 至 " + std::to_string(TNDTable::MaxItems) + " 个标样";
    // Every height first: a spectrum that cannot be measured leaves the table untouched.
    std::vector<double> heights;
    for (size_t i = 0; i < standards.size(); ++i) {
        std::vector<double> m;
        // The measure must give exactly one finite value. A wrong count with an empty reason still
        // refuses the standard.
        if (const std::string why = QuantMeasures(analyte, standards[i].X, standards[i].Y, {}, m);
            !why.empty() || m.size() != 1 || !std::isfinite(m[0]))
            return "标样 " + std::to_string(i + 1) + "：" + (why.empty() ? std::string("无法测量峰高") : why);
        if (standards[i].Concentrations.empty() || !std::isfinite(standards[i].Concentrations[0]))
            return "标样 " + std::to_string(i + 1) + " 没有石英质量";
        heights.push_back(m[0]);
    }
    table.ResetTable();
    for (size_t i = 0; i < standards.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        // The code takes the reset table to hold row 1 already, so a row is added only from the
        // second standard on.
        if (i > 0 && !table.AddRow())
            return "工作曲线表已满";
        table.EditCell(row, NDColAbs, FormatFixed(heights[i], table.AbsDecimals));
        table.EditCell(row, NDColQuartz, FormatFixed(standards[i].Concentrations[0], table.MassDecimals));
    }
    // The outcome is read from CurveBuilt, not from a return value.
    table.BuildCurve();
    return table.CurveBuilt ? std::string() : std::string("工作曲线未能建立");
}
