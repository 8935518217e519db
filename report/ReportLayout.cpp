/*
 * Works out report geometry in device pixels and centimetres. It validates the margin and
 * plot-size texts against the paper, converts them to pixels at a given resolution, and plans the
 * page and height of each report block: plot, parameter lines, peak and data tables, and maker
 * line. PlanReportPage turns the size texts into a TReportPage, and PlanReportFlow walks a TFlow
 * cursor down the pages to give each table piece a page and a y. Trunc clamps every double-to-int
 * conversion, so NaN or huge values stay within int32.
 */
#include "report/ReportLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace {

int32_t Trunc(double v)
{
    // NaN becomes 0, values beyond int32 clamp to its ends, and everything else truncates toward
    // zero.
    if (std::isnan(v))
        return 0;
    if (v >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The number in a size text: blanks around, sign, digits with one point, an
// exponent. False for anything else (the edits only let those characters in).
bool ParseSize(const std::string& text, float& value)
{
    const char* s = text.c_str();
    char* end = nullptr;
    // strtod alone would also accept hex, inf or nan. Checking every consumed character against
    // the allowed set rejects those.
    const double v = std::strtod(s, &end);
    if (end == s)
        return false;
    for (const char* p = s; p != end; ++p)
        if (std::string_view("+-.0123456789eE \t").find(*p) == std::string_view::npos)
            return false;
    // Only trailing blanks may follow the number.
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return false;
    value = static_cast<float>(v);
    return true;
}

void ValidateField(std::string& text, float& value, float limit)
{
    bool blank = true;
    for (char c : text)
        blank = blank && (c == ' ' || c == '\t');
    if (blank) {
        text = "0.0";
        value = 0.0f;
        return;
    }
    float v = 0.0f;
    if (!ParseSize(text, v)) {
        value = 0.0f;
        return;
    }
    // A negative size becomes "0", and one past the limit becomes the limit's text. The text is
    // then parsed again, so value always equals what the text shows. With a limit of 19.5, "25"
    // becomes "19.5".
    if (v < 0.0f)
        text = "0";
    else if (v > limit)
        text = FormatCm(limit);
    float taken = 0.0f;
    ParseSize(text, taken);
    value = taken;
}

std::string General15(float v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", static_cast<double>(v));
    return buf;
}

}  // namespace

void SetReportOrientation(TReportSizes& s, bool landscape)
{
    s.Landscape = landscape;
    // The printable area of the page, swapped between portrait and landscape.
    s.PaperWidthCm = landscape ? 28.0f : 19.5f;
    s.PaperHeightCm = landscape ? 19.5f : 28.0f;
}

std::string FormatCm(float v)
{
    char buf[64];
    // One decimal, padded to four characters: 5 gives " 5.0". ParseSize accepts the leading blank.
    std::snprintf(buf, sizeof buf, "%4.1f", static_cast<double>(v));
    return buf;
}

void ValidateLayout(TReportSizeTexts& t, TReportSizes& s)
{
    // Margins and plot width are checked against the paper width; the top margin and plot height
    // against the paper height.
    ValidateField(t.Left, s.MarginLeftCm, s.PaperWidthCm);
    ValidateField(t.Right, s.MarginRightCm, s.PaperWidthCm);
    ValidateField(t.Top, s.MarginTopCm, s.PaperHeightCm);
    ValidateField(t.PlotWidth, s.PlotWidthCm, s.PaperWidthCm);
    ValidateField(t.PlotHeight, s.PlotHeightCm, s.PaperHeightCm);
}

void DeriveLayout(TReportSizeTexts& t, TReportSizes& s)
{
    ValidateLayout(t, s);
    // The plot fills the width between the margins less 0.1 cm, at 0.55 of that width in height.
    // On 19.5 cm paper with 1 cm margins: 17.4 by 9.57, shown as " 9.6".
    s.PlotWidthCm = s.PaperWidthCm - s.MarginRightCm - s.MarginLeftCm - 0.1f;
    t.PlotWidth = FormatCm(s.PlotWidthCm);
    s.PlotHeightCm = s.PlotWidthCm * 0.55f;
    t.PlotHeight = FormatCm(s.PlotHeightCm);
}

TReportPaper NominalReportPaper(bool landscape, double dpi)
{
    // Millimetres: A4 and the margins that leave 19.5 x 28.0 cm.
    const double sheetW = landscape ? 297.0 : 210.0, sheetH = landscape ? 210.0 : 297.0;
    const double left = landscape ? 8.5 : 7.5, top = landscape ? 7.5 : 8.5;
    // Rounds half up to whole pixels; at 300 dpi, 210 mm gives 2480.
    auto px = [dpi](double mm) { return Trunc(std::floor(mm * dpi / 25.4 + 0.5)); };
    TReportPaper p;
    p.DpiX = p.DpiY = dpi;
    p.SheetWidth = px(sheetW);
    p.SheetHeight = px(sheetH);
    p.Left = px(left);
    p.Top = px(top);
    // Equal margins on both sides: 210 - 15 = 195 mm and 297 - 17 = 280 mm.
    p.Width = px(sheetW - 2 * left);
    p.Height = px(sheetH - 2 * top);
    return p;
}

TReportPage PlanReportPage(double dpiX, double dpiY, int32_t wp, int32_t hp, TReportSizeTexts& t,
                           TReportSizes& s)
{
    TReportPage page;
    page.PpcmX = dpiX / 2.54;
    page.PpcmY = dpiY / 2.54;
    page.Wp = wp;
    page.Hp = hp;
    // The paper size comes from the device's pixel size when the resolution is positive; otherwise
    // the earlier size is kept for validation.
    if (page.PpcmX > 0.0 && page.PpcmY > 0.0) {
        s.PaperWidthCm = static_cast<float>(wp / page.PpcmX);
        s.PaperHeightCm = static_cast<float>(hp / page.PpcmY);
    }
    ValidateLayout(t, s);
    // The label column sits 3 cm in, and the colon column 2 cm further.
    page.LabelX = Trunc(3 * page.PpcmX);
    page.ColonX = page.LabelX + Trunc(2 * page.PpcmX);
    page.Left = Trunc(page.PpcmX * s.MarginLeftCm + 50);
    page.Top = Trunc(page.PpcmY * s.MarginTopCm);
    page.PlotHeight = Trunc(page.PpcmY * s.PlotHeightCm);
    page.PlotWidth = Trunc(page.PpcmX * s.PlotWidthCm - 1);
    // The platform's 12-point font: a height of 12/72 inch, rounded.
    page.LineHeight = Trunc(std::floor(12.0 * dpiY / 72.0 + 0.5));
    page.ListX = Trunc(page.PpcmX);
    return page;
}

TPreviewRect ReportPlotRect(const TReportPage& page, int32_t y)
{
    // The plot box is 5 px short of its nominal size at the right and bottom, and clamped to the
    // page.
    TPreviewRect r{page.Left, y, page.Left + page.PlotWidth - 5, y + page.PlotHeight - 5};
    if (r.Right > page.Wp)
        r.Right = page.Wp;
    if (r.Bottom > page.Hp)
        r.Bottom = page.Hp;
    return r;
}

std::vector<int32_t> ReportDataRows(int32_t rowCount, int32_t interval)
{
    std::vector<int32_t> rows;
    if (rowCount <= 0)
        return rows;
    rows.push_back(0);
    // Row 0 always, then every (interval+1)-th row from row 1. For 10 rows at interval 2: 0, 1, 4,
    // 7. A negative interval lists every row, and int64 keeps interval+1 from overflowing.
    const int64_t k = static_cast<int64_t>(interval < 0 ? 0 : interval) + 1;
    for (int64_t r = 1; r < rowCount; r += k)
        rows.push_back(static_cast<int32_t>(r));
    return rows;
}

bool ReportDateUnset(const TScanDateTime& d)
{
    // Unset only when all six fields are -1.
    return d.Year == -1 && d.Month == -1 && d.Day == -1 && d.Hour == -1 && d.Minute == -1 && d.Second == -1;
}

std::string ReportDateText(const TScanDateTime& d)
{
    char buf[96];
    // Fields are not zero-padded, so nine minutes prints as 9.
    std::snprintf(buf, sizeof buf, "%d-%d-%d %d:%d:%d", d.Year, d.Month, d.Day, d.Hour, d.Minute, d.Second);
    return buf;
}

std::string ReportRangeText(const TMeasureParams& p)
{
    // Scan mode 2 is labelled in seconds, every other mode in cm-1.
    return General15(p.XStart) + " - " + General15(p.XEnd) + (p.ScanMode == 2 ? " 秒" : " cm-1");
}

// --- the pages ---------------------------------------------------------------------

namespace {

// Places lines down the pages: a cursor that moves to the next page where
// the lines would pass the bottom.
class TFlow {
public:
    TFlow(const TReportPlan& plan, int32_t h) : Top(plan.ContentTop), Bottom(plan.ContentBottom), H(h) {}

    void NewPage()
    {
        ++Page;
        Y = Top;
        // Fresh marks a further page on which nothing has been placed yet. The first page starts
        // not fresh, so gaps apply there.
        Fresh = true;
    }
    // Space between blocks; none at the top of a further page.
    void Gap(int32_t d)
    {
        if (!Fresh)
            Y += d;
    }
    // Room for `lines` lines here, or a new page (unless this one is still empty).
    void Need(int32_t lines)
    {
        // Never breaks on a fresh page, so an oversized block stays put instead of producing empty
        // pages.
        if (Y + lines * H > Bottom && !Fresh)
            NewPage();
    }
    // Lines left below Y, less `lines` for the header, but always at least 1, so every table piece
    // makes progress.
    int32_t Fit(int32_t lines) const { return std::max<int32_t>(1, (Bottom - Y) / H - lines); }

    // `rows` lines under a header repeated on every page (or without one),
    // split where a page ends; a header never stands alone at a page bottom.
    void Table(int32_t rows, bool header, std::vector<TReportChunk>& out)
    {
        const int32_t head = header ? 1 : 0;
        int32_t first = 0;
        do {
            // Room for the header and at least one row. An empty table still yields one piece
            // holding just its header.
            Need(head + (rows > 0 ? 1 : 0));
            const int32_t n = std::min(Fit(head), rows - first);
            out.push_back({Page, Y, first, n});
            // Each piece spends one line on its repeated header.
            Y += (head + n) * H;
            first += n;
            Fresh = false;
        } while (first < rows);
    }
    // One line that must not be split from itself.
    TReportChunk Line()
    {
        Need(1);
        const TReportChunk c{Page, Y, 0, 1};
        Y += H;
        Fresh = false;
        return c;
    }

    int32_t Page = 0;
    int32_t Y = 0;
    bool Fresh = false;

private:
    int32_t Top, Bottom, H;
};

}  // namespace

TReportPlan PlanReportFlow(const TReportFlowInput& in)
{
    TReportPlan plan;
    // At least 1, so Fit never divides by zero.
    const int32_t h = std::max<int32_t>(in.LineHeight, 1);
    // A title takes two lines at the top.
    plan.ContentTop = in.Title ? 2 * h : 0;
    plan.FooterY = in.Height - h;
    // Content ends half a line above the footer line, but keeps at least one line below the
    // content top.
    plan.ContentBottom = std::max(plan.ContentTop + h, plan.FooterY - h / 2);

    // The frame at the margin from the sheet's edge, and never above what
    // is printed over it; the plot kept whole on the page where it fits.
    const int32_t frame = Trunc(in.PpcmY * in.MarginTopCm) - in.PaperTop;
    int32_t top = std::max(plan.ContentTop, frame - in.FrameTop);
    top = std::min(top, std::max(plan.ContentTop, plan.ContentBottom - in.PlotHeight));
    plan.PlotTop = top;
    plan.PlotBottom = std::min(top + std::max(in.PlotHeight, 0), plan.ContentBottom);

    TFlow flow(plan, h);
    // Text starts half a line under the plot, less the plot's blank bottom part, but never above
    // the plot's top.
    flow.Y = std::max(plan.PlotTop, plan.PlotBottom - std::max(in.PlotBlank, 0)) + h / 2;
    if (in.Params && in.ParamLines > 0)
        flow.Table(in.ParamLines, false, plan.Params);
    if (!in.Landscape)
        flow.Y += 2 * h;

    const bool lists = in.PeakRows >= 0 || in.DataRows >= 0;
    // In landscape, the peak and data lists start on a page of their own.
    if (lists && in.Landscape)
        flow.NewPage();
    // A count of 0 prints a "nothing found" line instead of a table; a negative count means no
    // peak list at all.
    if (in.PeakRows == 0) {
        plan.NothingFound = true;
        plan.NothingFoundAt = flow.Line();
    } else if (in.PeakRows > 0) {
        flow.Table(in.PeakRows, true, plan.Peaks);
    }
    if (in.DataRows >= 0) {
        flow.Gap(h);
        flow.Table(in.DataRows, true, plan.Data);
    }

    if (in.Maker) {
        // A centimetre under the last line's top.
        flow.Gap(Trunc(in.PpcmY) - h);
        const TReportChunk maker = flow.Line();
        plan.MakerPage = maker.Page;
        plan.MakerY = maker.Y;
    }
    // Pages are counted from 0 in the flow, hence +1.
    plan.Pages = flow.Page + 1;
    return plan;
}

std::string ReportPageText(int32_t page, int32_t pages)
{
    return "第 " + std::to_string(page) + " 页 共 " + std::to_string(pages) + " 页";
}

namespace {

// Bytes of the UTF-8 character that starts at `i`.
size_t CharLength(const std::string& s, size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4. A stray
    // continuation or other invalid byte counts as 1, and the length is cut to the bytes
    // remaining.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return std::min(n, s.size() - i);
}

}  // namespace

std::vector<std::string> WrapText(const std::string& text, int32_t width, const TTextWidth& measure)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size();) {
        const size_t n = CharLength(text, i);
        const std::string ch = text.substr(i, n);
        // Breaks between any two characters rather than at words. A character wider than `width`
        // still gets a line of its own, and empty text gives one empty line.
        if (!lines.back().empty() && measure(lines.back() + ch) > width)
            lines.emplace_back();
        lines.back() += ch;
        i += n;
    }
    return lines;
}

std::vector<TFlowPlace> FlowItems(const std::vector<int32_t>& widths, int32_t x0, int32_t gap, int32_t right)
{
    std::vector<TFlowPlace> places;
    int32_t line = 0, x = x0;
    for (int32_t w : widths) {
        // Wraps to x0 when an item would pass `right`, except for the first item on a line, which
        // always stays even if it is too wide.
        if (x != x0 && x + w > right) {
            ++line;
            x = x0;
        }
        places.push_back({line, x});
        x += w + gap;
    }
    return places;
}
