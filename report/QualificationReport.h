#pragma once
// 仪器性能验证报告: the qualification's result on one A4 page, for the
// instrument's records: title, instrument, date and spectrum source, the
// table of bands and resolution checks, the spectrum with the reference
// bands marked, the overall verdict, and a signature block to be filled in
// by hand (签名 / 日期 / 含义 for the one who ran it and the one who checked).

#include <QString>
#include <string>

#include "qualify/Qualification.h"

class QPainter;

struct TQualificationReport {
    std::string Instrument;  // "ZQ735 红外分光光度计 (模拟仪器)"
    std::string Date;        // of the scan, "YYYY-MM-DD HH:MM:SS"
    std::string Source;      // the spectrum file
    const TQualificationResult* Result = nullptr;
    const TQualificationSpectrum* Spectrum = nullptr;
};

extern const char* const kQualificationReportTitle;

// Draws the page on `painter`, whose device is `width` x `height` pixels at `dpi`.
void DrawQualificationReport(QPainter& painter, const TQualificationReport& report, int width, int height,
                             double dpi);

// The report as a PDF, drawn in memory and written in one step: false with
// the reason when there is no result or the file cannot be written (the file
// before stays as it was).
bool PrintQualificationReportToPdf(const QString& path, const TQualificationReport& report,
                                   std::string* error = nullptr);
