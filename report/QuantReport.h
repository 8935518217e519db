#pragma once
// The reports of quantitation as PDF: the calibration report of a method
// (its analytes, how each is measured and fitted, the standards with their
// residuals and outlier flags, the statistics, the calibration, residual and
// cross-validation plots, a validation set) and the results report of the
// samples a method predicted. A4, drawn in memory and written in one step,
// page numbers "第 N 页 共 M 页" on every page.

#include <QString>
#include <string>
#include <vector>

#include "quant/Calibration.h"

struct TQuantReportValidation {
    std::vector<std::string> Names;
    std::vector<double> Known;
    std::vector<double> Predicted;
    TQuantValidation Stats;
};

struct TQuantCalibrationReport {
    TQuantMethod Method;
    std::vector<std::string> StandardNames;
    // Per analyte, in the method's order.
    std::vector<TQuantStandardsTable> Tables;
    // Per analyte, empty when no validation set was given.
    std::vector<TQuantReportValidation> Validation;
    std::string Date;  // as printed; the local time when empty
};

struct TQuantResultsReport {
    TQuantMethod Method;
    std::vector<std::string> Samples;
    // Per sample, one prediction per analyte.
    std::vector<std::vector<TQuantPrediction>> Predictions;
    std::string Date;
};

// A number as the reports and the method window print it ("-" for none).
std::string QuantNumberText(double v, const char* format = "%.6g");

// The method's analyte measure in words, as the reports and the method
// window show it (UTF-8).
std::string QuantMeasureText(const TQuantAnalyte& a);

// False with `error` when the file cannot be written (the file before stays
// as it was) or there is nothing to report; `pages` receives the page count.
bool WriteQuantCalibrationReport(const QString& path, const TQuantCalibrationReport& report,
                                 std::string* error = nullptr, int* pages = nullptr);
bool WriteQuantResultsReport(const QString& path, const TQuantResultsReport& report,
                             std::string* error = nullptr, int* pages = nullptr);
