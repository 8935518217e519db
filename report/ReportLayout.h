#pragma once
// The spectrum report's geometry as plain functions of plain numbers: the
// paper and plot sizes the print window edits, the pixel positions on the
// printer's page, how the report runs over its pages, and the texts of the
// date, the range and the page numbers. The page drawing (and with it the
// print window's preview) uses what these compute; the tests check them
// without a device.
//
// Sizes are in centimetres of the paper's printable area (the top margin
// counts from the sheet's edge, see the pages below). The plot is as wide
// as the paper between the margins (less a millimetre) and 0.55 of that high
// unless the operator types another height; every size is kept inside the
// paper, and the texts of the edits are corrected to what was taken.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/ApparaZQ735.h"
#include "document/MeasureParams.h"
#include "report/GraphPrintWidths.h"

struct TReportSizes {
    float PaperWidthCm = 19.5f;
    float PaperHeightCm = 28.0f;
    float MarginLeftCm = 0.0f;
    float MarginRightCm = 0.0f;
    float MarginTopCm = 0.0f;
    float PlotWidthCm = 18.0f;
    float PlotHeightCm = 12.0f;
    bool Landscape = false;
    // How wide the plot's lines print.
    TPrintLineWidths Lines;
};

// The texts of the five size edits, as the operator sees them.
struct TReportSizeTexts {
    std::string Left = "0.0";
    std::string Right = "0.0";
    std::string Top = "0.0";
    std::string PlotWidth = "18.0";
    std::string PlotHeight = "12.0";
};

// Which blocks the report carries.
struct TReportBlocks {
    bool Title = true;
    bool Params = true;
    bool Maker = true;
    bool Peaks = false;
    bool Valleys = false;
    bool Data = false;
};

// Nominal usable paper: 19.5 x 28.0 cm portrait, 28.0 x 19.5 cm landscape.
void SetReportOrientation(TReportSizes& s, bool landscape);

// "%4.1f" (a value below 10 keeps its leading blank).
std::string FormatCm(float v);

// Reads the five texts into the sizes, correcting them first: an empty text
// becomes "0.0" (0), a negative value "0", a value above its limit (the
// paper's width for the margins and the plot width, its height for the top
// margin and the plot height) the limit in "%4.1f". A text that is no number
// (a lone "-" or "." while the operator types) is left as it is and counts 0.
void ValidateLayout(TReportSizeTexts& t, TReportSizes& s);
// ValidateLayout, then the plot width from the paper and the margins and the
// plot height 0.55 of it, both shown in "%4.1f".
void DeriveLayout(TReportSizeTexts& t, TReportSizes& s);

// --- the printed page --------------------------------------------------------

struct TPreviewRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TPreviewRect&) const = default;
};

// The sheet around the printable area, in device pixels.
struct TReportPaper {
    double DpiX = 600.0, DpiY = 600.0;
    int32_t SheetWidth = 0, SheetHeight = 0;
    int32_t Left = 0, Top = 0;      // the printable area's top-left corner on the sheet
    int32_t Width = 0, Height = 0;  // the printable area
};

// The nominal paper the print window starts from and the PDF is written on:
// A4 less 7.5 mm at the sides and 8.5 mm at the top and bottom (turned in
// landscape), which leaves 19.5 x 28.0 cm to print on.
TReportPaper NominalReportPaper(bool landscape, double dpi);

struct TReportPage {
    double PpcmX = 0.0, PpcmY = 0.0;  // printer pixels per centimetre, unrounded
    int32_t Wp = 0, Hp = 0;           // printable area in pixels
    int32_t LineHeight = 0;           // 12 points in pixels
    int32_t LabelX = 0, ColonX = 0;   // columns of the parameter block
    int32_t Left = 0, Top = 0;        // plot offset: left margin + 50 pixels, top margin
    int32_t PlotWidth = 0, PlotHeight = 0;
    int32_t ListX = 0;  // first column of the lists and of the maker line
};

// The page of a printer with the given resolution (pixels per inch) and
// printable area (pixels). The paper size of `s` becomes that area, and the
// sizes are validated against it (so `t` may change) before the pixels are
// taken from them.
TReportPage PlanReportPage(double dpiX, double dpiY, int32_t wp, int32_t hp, TReportSizeTexts& t,
                           TReportSizes& s);

// The plot's rectangle on the page when its top is at `y`: plot width and
// height less 5 pixels, kept on the page.
TPreviewRect ReportPlotRect(const TReportPage& page, int32_t y);

// --- the pages ------------------------------------------------------------------
//
// The report takes as many pages as its lists need. The first page carries
// the title line, the plot and the parameters; a list that reaches the bottom
// goes on at the top of the next page under its header row again; the maker
// line closes the last page, and every page ends with its number. The title
// line (when chosen) heads every page, so that loose pages stay together.
// Landscape leaves the first page to the plot and prints its lists on the
// pages after it.
//
// The top margin is the distance from the sheet's top edge to the plot's
// frame; what stands above the plot (the title line) never pushes the margin
// down, it only keeps a small margin from putting the plot over itself.

struct TReportFlowInput {
    int32_t Height = 0;      // the printable area's height
    int32_t LineHeight = 0;  // one line of text
    double PpcmY = 0.0;
    int32_t PaperTop = 0;  // the printable area below the sheet's top edge
    float MarginTopCm = 0.0f;
    bool Landscape = false;
    bool Title = true, Params = true, Maker = true;
    int32_t PlotHeight = 0;  // the plot's rectangle
    int32_t FrameTop = 0;    // the graph's frame, below the rectangle's top
    int32_t PlotBlank = 0;   // the rectangle's bottom strip under the abscissa's labels and title
    int32_t ParamLines = 0;  // lines of the parameter block
    int32_t PeakRows = -1;   // rows of the longer peak or valley list; 0: none found; -1: no list printed
    int32_t DataRows = -1;   // printed rows of the data list; -1: no list printed
};

// Lines on one page: a list's header row at Y and rows First ... First +
// Count - 1 (counted from 0 below the header) under it; the parameter
// block's lines First ... at Y.
struct TReportChunk {
    int32_t Page = 0;  // from 0
    int32_t Y = 0;
    int32_t First = 0;
    int32_t Count = 0;
    bool operator==(const TReportChunk&) const = default;
};

struct TReportPlan {
    int32_t Pages = 1;
    int32_t ContentTop = 0;               // under the title line: where a further page begins
    int32_t ContentBottom = 0;            // no line of text reaches below
    int32_t FooterY = 0;                  // the page number's line
    int32_t PlotTop = 0, PlotBottom = 0;  // the plot's rectangle on the first page
    std::vector<TReportChunk> Params;
    std::vector<TReportChunk> Peaks;  // the peak and valley lists side by side
    bool NothingFound = false;        // "没有检索到峰值" instead of the lists
    TReportChunk NothingFoundAt;
    std::vector<TReportChunk> Data;
    int32_t MakerPage = -1, MakerY = 0;
};

TReportPlan PlanReportFlow(const TReportFlowInput& in);

// "第 N 页 共 M 页"; `page` counts from 1.
std::string ReportPageText(int32_t page, int32_t pages);

// Width of a UTF-8 text in the page's font.
using TTextWidth = std::function<int32_t(const std::string&)>;

// `text` broken between characters into lines no wider than `width` (a
// character wider than that stands alone on its line). An empty text is one
// empty line.
std::vector<std::string> WrapText(const std::string& text, int32_t width, const TTextWidth& measure);

// Items of the given widths placed from x0 along lines that end at `right`,
// `gap` apart; an item that would pass the end starts the next line.
struct TFlowPlace {
    int32_t Line = 0;
    int32_t X = 0;
    bool operator==(const TFlowPlace&) const = default;
};
std::vector<TFlowPlace> FlowItems(const std::vector<int32_t>& widths, int32_t x0, int32_t gap, int32_t right);

// Which rows of a data list are printed: the header row 0, then 1, 1 + k,
// 1 + 2k, ... below `rowCount`, with k = interval + 1 (a negative interval
// counts as 0).
std::vector<int32_t> ReportDataRows(int32_t rowCount, int32_t interval);

// --- texts -------------------------------------------------------------------

// year-month-day hour:minute:second, plain decimals without leading zeros.
std::string ReportDateText(const TScanDateTime& d);
// True when every field of the date is -1 (no scan date yet).
bool ReportDateUnset(const TScanDateTime& d);
// "4000 - 400 cm-1"; a time drive's range ends in " 秒". Each end is the
// 32-bit value in general format with 15 significant digits.
std::string ReportRangeText(const TMeasureParams& p);
