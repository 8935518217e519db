// zq735-cli quant-method: quantitation methods made, shown, calibrated from
// standard spectra and used on unknowns, with the quant library's numbers.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CliCommand.h"
#include "archive/ArchiveQuant.h"
#include "document/ProcessingSteps.h"
#include "document/ScanDate.h"
#include "document/SpectrumDocument.h"
#include "document/ValueProcessing.h"
#include "quant/Calibration.h"
#include "quant/NDTable.h"
#include "quant/QuantMethod.h"
#include "quant/QuantSpectrum.h"
#include "quant/QuantWorkingCurve.h"
#include "report/QuantReport.h"

namespace {

using cli::ExitOk;
using cli::ExitRefused;
using cli::ExitUsage;

// The full help that is registered with the command; Usage below prints only the line of one
// subcommand.
const char* const UsageText =
    "  quant-method new METHOD.zqm [--name NAME] --analyte NAME[:UNIT] MEASURE [--fit F] [--folds K]\n"
    "       [--analyte ...]       a quantitation method; MEASURE is one of\n"
    "                          --height B,X1,X2 (band B over the line X1-X2), --area X1,X2,\n"
    "                          --ratio B,X1,X2/B2,Y1,Y2, --bands B,X1,X2/B,X1,X2/... (regression),\n"
    "                          --pls FROM-TO [--exclude A-B]... [--factors N]; F: linear, origin,\n"
    "                          weighted (1/c^2) or quadratic\n"
    "  quant-method show METHOD.zqm\n"
    "  quant-method calibrate METHOD.zqm FILE=C[,C2...]... [--validate FILE=C...]... [-o OUT.zqm]\n"
    "       [--report OUT.pdf] [--csv]\n"
    "                          the working curves from standards of known concentration: fit,\n"
    "                          residuals, outliers, SEC, RMSECV, LOD/LOQ; the method is written\n"
    "                          calibrated; --report: the calibration report as PDF\n"
    "  quant-method predict METHOD.zqm FILE... [--report OUT.pdf] [--to-archive] [--csv]\n"
    "                          concentrations with their 95 % prediction intervals; --report:\n"
    "                          the results report as PDF\n"
    "  quant-method archived [ID [-o METHOD.zqm]] [--csv]\n"
    "                          the methods kept in the archive (predict --to-archive keeps the\n"
    "                          method and its results); with ID its results, with -o its file\n"
    "  quant-method working-curve METHOD.zqm FILE=MG... -o CURVE.irc\n"
    "                          the working curve of 浓度测量 from a band-height method: each\n"
    "                          standard's height beside its quartz mass, the curve built\n";

// Prefixes one subcommand's usage line with "quant-method" and returns the usage code.
int Usage(const char* text)
{
    std::fprintf(stderr, "zq735-cli: usage: quant-method %s\n", text);
    return ExitUsage;
}

// Returns the usage code, not ExitRefused. ExitRefused is kept for a calibration, validation or
// prediction that the quant library declines.
int Refused(const char* what, const std::string& why)
{
    std::fprintf(stderr, "zq735-cli: quant-method %s: %s\n", what, why.c_str());
    return ExitUsage;
}

bool FitOf(const std::string& s, EQuantFit& fit)
{
    // Accepted spellings are exactly the names that QuantFitName gives for the four fits. An
    // unknown word leaves fit unchanged and returns false.
    for (EQuantFit f : {EQuantFit::Linear, EQuantFit::Origin, EQuantFit::Weighted, EQuantFit::Quadratic})
        if (s == QuantFitName(f)) {
            fit = f;
            return true;
        }
    return false;
}

// The spectrum of a file's first curve on its own abscissa, in absorbance.
int ReadSpectrum(const std::string& path, std::vector<double>& x, std::vector<double>& y, const char* command)
{
    TDocCurve curve;
    TScanDateTime date;
    // Only the first curve of a file is used for quantitation.
    if (const int r = cli::ReadCurve(path, 1, curve, date, command); r != ExitOk)
        return r;
    // QuantSpectrumOf returns an empty string on success and a reason otherwise.
    if (const std::string why = QuantSpectrumOf(curve, x, y); !why.empty()) {
        std::fprintf(stderr, "zq735-cli: quant-method %s: %s: %s\n", command, path.c_str(), why.c_str());
        return ExitUsage;
    }
    return ExitOk;
}

// "FILE=C1[,C2...]": the standard's file and one concentration per analyte.
int ReadStandard(const std::string& word, size_t analytes, TQuantStandard& s, std::string& path,
                 const char* command)
{
    // rfind splits at the last '=', so a file path may itself contain '='. An empty file name (eq
    // == 0) is refused. For example, "std.ir=1.5,0.2" with two analytes gives path "std.ir" and
    // concentrations {1.5, 0.2}; with three analytes it is refused.
    const size_t eq = word.rfind('=');
    if (eq == std::string::npos || eq == 0 || !ParseQuantNumbers(word.substr(eq + 1), s.Concentrations) ||
        s.Concentrations.size() != analytes) {
        std::fprintf(stderr, "zq735-cli: quant-method %s: '%s': give FILE=C with %zu concentration(s)\n",
                     command, word.c_str(), analytes);
        return ExitUsage;
    }
    path = word.substr(0, eq);
    return ReadSpectrum(path, s.X, s.Y, command);
}

std::string Describe(const TQuantAnalyte& a)
{
    char buf[160];
    std::string t;
    // The lambda writes into the shared buf, so each result is copied into a string before the
    // next call. For example, it gives "1600 over 1580-1620".
    const auto band = [&](const TQuantBand& b) {
        std::snprintf(buf, sizeof buf, "%g over %g-%g", b.Band, b.Base1, b.Base2);
        return std::string(buf);
    };
    switch (a.Measure) {
        case EQuantMeasure::Height:
            // at(0) throws std::out_of_range rather than reading past the end when the band list
            // is shorter than the measure needs.
            t = "height " + band(a.Bands.at(0));
            break;
        case EQuantMeasure::Area:
            std::snprintf(buf, sizeof buf, "area %g-%g", a.Bands.at(0).Base1, a.Bands.at(0).Base2);
            t = buf;
            break;
        case EQuantMeasure::Ratio:
            t = "ratio " + band(a.Bands.at(0)) + " / " + band(a.Bands.at(1));
            break;
        case EQuantMeasure::MultiBand:
            t = "heights";
            for (const TQuantBand& b : a.Bands)
                t += " " + band(b);
            break;
        case EQuantMeasure::Pls:
            std::snprintf(buf, sizeof buf, "PLS1 %g-%g, up to %d factors", a.Region.From, a.Region.To,
                          a.MaxFactors);
            t = buf;
            for (const TQuantRange& r : a.Excluded) {
                std::snprintf(buf, sizeof buf, " without %g-%g", r.From, r.To);
                t += buf;
            }
            break;
    }
    // The fit name is appended only for height, area and ratio; multi-band and PLS descriptions
    // omit it.
    if (a.Measure == EQuantMeasure::Height || a.Measure == EQuantMeasure::Area ||
        a.Measure == EQuantMeasure::Ratio)
        t += std::string(", ") + QuantFitName(a.Fit);
    return t;
}

void PrintCalibration(const TQuantAnalyte& a)
{
    const TQuantCalibration& c = a.Calibration;
    const char* unit = a.Unit.c_str();
    if (!c.Done) {
        std::printf("  not calibrated\n");
        return;
    }
    // PLS reports its chosen factor count and cross-validation error. The other measures print
    // their fit coefficients and detection limits instead.
    if (a.Measure == EQuantMeasure::Pls) {
        std::printf("  factors %d, RMSECV %.6g %s, R2 %.6f, SEC %.6g %s\n", c.Factors, c.Rmsecv, unit, c.R2,
                    c.Sec, unit);
        // Entry k holds the RMSECV with k+1 factors, and the kept count is marked. With Factors 3,
        // the third line reads "<- kept".
        for (size_t k = 0; k < c.RmsecvPerFactor.size(); ++k)
            std::printf("    RMSECV with %zu factor(s): %.6g%s\n", k + 1, c.RmsecvPerFactor[k],
                        static_cast<int>(k + 1) == c.Factors ? "  <- kept" : "");
    } else {
        std::printf("  coefficients");
        for (double v : c.Coef)
            std::printf(" %.8g", v);
        std::printf("\n  R2 %.6f, SEC %.6g, RMSECV %.6g %s, LOD %.4g %s, LOQ %.4g %s\n", c.R2, c.Sec,
                    c.Rmsecv, unit, c.Lod, unit, c.Loq, unit);
    }
    std::printf("  calibrated over %.6g-%.6g %s with %zu standards\n", c.CMin, c.CMax, unit,
                c.Concentrations.size());
}

// --- new ------------------------------------------------------------------------------------

int New(const std::vector<std::string>& args)
{
    static const char* const usage = "new METHOD.zqm [--name NAME] --analyte NAME[:UNIT] MEASURE ...";
    // args[0] is the output file. A first word starting with '-' is refused, so an option is never
    // taken as the path.
    if (args.empty() || args[0].empty() || args[0][0] == '-')
        return Usage(usage);
    TQuantMethod m;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every option of new takes a value, so an option given as the last word is a usage error.
        // The value is consumed together with its option.
        if (i + 1 >= args.size())
            return Usage(usage);
        const std::string& v = args[++i];
        if (a == "--name") {
            m.Name = v;
            continue;
        }
        // --analyte starts a new analyte, and the measure options that follow apply to the latest
        // one. "phenol:mg/L" gives name "phenol" and unit "mg/L"; with no colon the unit is empty.
        // The measure stays Height until a measure option sets another.
        if (a == "--analyte") {
            TQuantAnalyte an;
            const size_t colon = v.find(':');
            an.Name = v.substr(0, colon);
            an.Unit = colon == std::string::npos ? std::string() : v.substr(colon + 1);
            an.Measure = EQuantMeasure::Height;
            m.Analytes.push_back(std::move(an));
            continue;
        }
        // A measure option given before any --analyte has no analyte to apply to, so it is a usage
        // error.
        if (m.Analytes.empty())
            return Usage(usage);
        TQuantAnalyte& an = m.Analytes.back();
        bool ok = true;
        const std::pair<const char*, EQuantMeasure> measures[] = {{"--height", EQuantMeasure::Height},
                                                                  {"--area", EQuantMeasure::Area},
                                                                  {"--ratio", EQuantMeasure::Ratio},
                                                                  {"--bands", EQuantMeasure::MultiBand},
                                                                  {"--pls", EQuantMeasure::Pls}};
        const auto measure = std::find_if(std::begin(measures), std::end(measures),
                                          [&](const auto& e) { return a == e.first; });
        if (measure != std::end(measures)) {
            // An empty reason from ParseQuantMeasure means the value was accepted for this
            // measure.
            ok = ParseQuantMeasure(measure->second, v, an).empty();
        } else if (a == "--exclude") {
            TQuantRange r;
            ok = ParseQuantRange(v, r);
            // A range that fails to parse is still pushed, but the command then refuses before
            // anything is written.
            an.Excluded.push_back(r);
        } else if (a == "--factors") {
            // Factors must be 1..QuantMaxFactors and folds 0..QuantMaxStandards; a value outside
            // these ranges is refused.
            ok = cli::ParseInt(v, 1, QuantMaxFactors, an.MaxFactors);
        } else if (a == "--folds") {
            ok = cli::ParseInt(v, 0, QuantMaxStandards, an.Folds);
        } else if (a == "--fit") {
            ok = FitOf(v, an.Fit);
        } else {
            return Usage(usage);
        }
        if (!ok)
            return Refused("new", "'" + a + " " + v + "' is not understood");
    }
    if (m.Analytes.empty())
        return Usage(usage);
    // A method without --name takes the name of its first analyte.
    if (m.Name.empty())
        m.Name = m.Analytes.front().Name;
    // The summary is printed only after the file has been written.
    if (const std::string why = WriteQuantMethod(m, args[0]); !why.empty())
        return Refused("new", why);
    std::printf("%s: method %s\n", args[0].c_str(), m.Name.c_str());
    for (const TQuantAnalyte& an : m.Analytes)
        std::printf("  %s (%s): %s\n", an.Name.c_str(), an.Unit.c_str(), Describe(an).c_str());
    return ExitOk;
}

// --- show -----------------------------------------------------------------------------------

int Show(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return Usage("show METHOD.zqm");
    TQuantMethod m;
    if (const std::string why = ReadQuantMethod(args[0], m); !why.empty())
        return Refused("show", args[0] + ": " + why);
    std::printf("%s: method %s\n", args[0].c_str(), m.Name.c_str());
    for (const TQuantAnalyte& an : m.Analytes) {
        std::printf("%s (%s): %s\n", an.Name.c_str(), an.Unit.c_str(), Describe(an).c_str());
        PrintCalibration(an);
    }
    return ExitOk;
}

// --- calibrate --------------------------------------------------------------------------------

// A number of the standards' table, or nothing where the measure has none
// (PLS standards have no single measure, studentised residual or leverage).
std::string Cell(double v, const char* format, bool csv)
{
    // NaN marks a value the measure lacks: CSV gets an empty field and the table gets "-". Other
    // values are formatted with the given printf format into a 64-byte buffer.
    if (std::isnan(v))
        return csv ? "" : "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Each standard's known value, its fit and how far it lies from it, as the
// fit itself has it (studentised residuals, leverage and, for PLS, the
// spectrum's residual Q flag outliers).
void PrintStandards(const TQuantAnalyte& a, const TQuantStandardsTable& table,
                    const std::vector<std::string>& files, bool csv)
{
    if (csv)
        std::printf("analyte,file,known,measure,predicted,residual,studentised,leverage,q,outlier\n");
    else
        std::printf("%s (%s):\n  %-28s %12s %12s %12s %12s %8s %8s %10s\n", a.Name.c_str(), a.Unit.c_str(),
                    "standard", "known", "measure", "predicted", "residual", "stud.", "lever.", "Q");
    for (size_t i = 0; i < table.Rows.size(); ++i) {
        const TQuantStandardRow& r = table.Rows[i];
        std::string flags;
        // The outlier flags are joined with '+'; a standard that is a residual and a Q outlier
        // shows "residual+q".
        for (const auto& [on, word] : {std::pair{r.ResidualOutlier, "residual"},
                                       std::pair{r.LeverageOutlier, "leverage"}, std::pair{r.QOutlier, "q"}})
            if (on)
                flags += (flags.empty() ? "" : "+") + std::string(word);
        // Table rows are paired with the standard files by index.
        if (csv)
            std::printf("%s,%s,%.10g,%s,%s,%s,%s,%s,%s,%s\n", a.Name.c_str(), files[i].c_str(), r.Known,
                        Cell(r.Measure, "%.10g", true).c_str(), Cell(r.Predicted, "%.10g", true).c_str(),
                        Cell(r.Residual, "%.10g", true).c_str(), Cell(r.Studentised, "%.6g", true).c_str(),
                        Cell(r.Leverage, "%.6g", true).c_str(), Cell(r.Q, "%.6g", true).c_str(),
                        flags.c_str());
        else
            std::printf("  %-28s %12.6g %12s %12s %12s %8s %8s %10s %s\n", files[i].c_str(), r.Known,
                        Cell(r.Measure, "%.6g", false).c_str(), Cell(r.Predicted, "%.6g", false).c_str(),
                        Cell(r.Residual, "%.4g", false).c_str(), Cell(r.Studentised, "%.3f", false).c_str(),
                        Cell(r.Leverage, "%.3f", false).c_str(), Cell(r.Q, "%.3g", false).c_str(),
                        flags.c_str());
    }
    // The limits line is printed only when QLimit is finite.
    if (!csv && std::isfinite(table.QLimit))
        std::printf("  Q limit (99 %%) %.4g, leverage limit %.3f\n", table.QLimit, table.LeverageLimit);
}

int Calibrate(const std::vector<std::string>& args)
{
    static const char* const usage =
        "calibrate METHOD.zqm FILE=C... [--validate FILE=C...]... [-o OUT.zqm] [--report OUT.pdf] [--csv]";
    // args[0] is both the method that is read and, without -o, the file that is overwritten with
    // the calibrated method.
    if (args.empty() || args[0].empty() || args[0][0] == '-')
        return Usage(usage);
    TQuantMethod m;
    if (const std::string why = ReadQuantMethod(args[0], m); !why.empty())
        return Refused("calibrate", args[0] + ": " + why);
    std::string out = args[0], reportPath;
    bool csv = false;
    std::vector<TQuantStandard> standards, validation;
    std::vector<std::string> standardFiles, validationFiles;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" && i + 1 < args.size()) {
            out = args[++i];
            continue;
        }
        if (a == "--report" && i + 1 < args.size()) {
            reportPath = args[++i];
            continue;
        }
        if (a == "--csv") {
            csv = true;
            continue;
        }
        // A word after --validate is a validation sample. Any other word not starting with '-' is
        // a calibration standard, and an unknown option is a usage error.
        const bool validate = a == "--validate";
        if (validate && ++i >= args.size())
            return Usage(usage);
        if (args[i].empty() || args[i][0] == '-')
            return Usage(usage);
        TQuantStandard s;
        std::string path;
        // Each standard must give one concentration per analyte of the method, in the method's
        // analyte order.
        if (const int r = ReadStandard(args[i], m.Analytes.size(), s, path, "calibrate"); r != ExitOk)
            return r;
        (validate ? validation : standards).push_back(std::move(s));
        (validate ? validationFiles : standardFiles).push_back(path);
    }
    if (standards.empty())
        return Usage(usage);
    // SEP is a spread about the bias: one sample has none.
    if (validation.size() == 1)
        return Refused("calibrate", "a validation set needs at least 2 samples");
    // A fit that the library refuses ends the command with ExitRefused before any file is written.
    if (const std::string why = CalibrateQuantMethod(m, standards); !why.empty()) {
        std::fprintf(stderr, "zq735-cli: quant-method calibrate: %s\n", why.c_str());
        return ExitRefused;
    }
    if (const std::string why = WriteQuantMethod(m, out); !why.empty())
        return Refused("calibrate", out + ": " + why);
    TQuantCalibrationReport report;
    report.Method = m;
    report.StandardNames = standardFiles;
    // Each analyte gets one entry in Tables and in Validation even without validation samples, so
    // the report's lists stay indexed by analyte.
    for (size_t k = 0; k < m.Analytes.size(); ++k) {
        const TQuantAnalyte& a = m.Analytes[k];
        report.Tables.emplace_back();
        report.Validation.emplace_back();
        if (const std::string why = QuantStandardsTable(m, k, standards, report.Tables.back()); !why.empty())
            return Refused("calibrate", why);
        PrintStandards(a, report.Tables.back(), standardFiles, csv);
        if (!csv) {
            std::printf("  %s\n", Describe(a).c_str());
            PrintCalibration(a);
        }
        if (validation.empty())
            continue;
        TQuantValidation v;
        // ValidateQuant supplies the summary statistics. Each validation sample is then predicted
        // again below to list it and to fill the report.
        if (const std::string why = ValidateQuant(m, static_cast<int>(k), validation, v); !why.empty()) {
            std::fprintf(stderr, "zq735-cli: quant-method calibrate: validation: %s\n", why.c_str());
            return ExitRefused;
        }
        for (size_t i = 0; i < validation.size(); ++i) {
            const std::vector<TQuantPrediction> p = PredictQuant(m, validation[i].X, validation[i].Y);
            // A missing prediction, or one with an error, becomes NaN, so its predicted value and
            // residual print as nan.
            const double predicted = p.size() > k && p[k].Error.empty() ? p[k].Value : NAN;
            const double known = validation[i].Concentrations[k];
            report.Validation.back().Names.push_back(validationFiles[i]);
            report.Validation.back().Known.push_back(known);
            report.Validation.back().Predicted.push_back(predicted);
            // CSV validation rows keep the ten columns of the standards header: the measure,
            // studentised, leverage and q fields are empty, and the outlier column reads
            // "validation".
            if (csv)
                std::printf("%s,%s,%.10g,,%.10g,%.10g,,,,validation\n", a.Name.c_str(),
                            validationFiles[i].c_str(), known, predicted, predicted - known);
            else
                std::printf("  validation %-17s %12.6g %12s %12.6g %12.4g\n", validationFiles[i].c_str(),
                            known, "", predicted, predicted - known);
        }
        if (!csv)
            std::printf("  validation: %d samples, RMSEP %.6g %s, bias %.6g %s, SEP %.6g %s\n", v.Count,
                        v.Rmsep, a.Unit.c_str(), v.Bias, a.Unit.c_str(), v.Sep, a.Unit.c_str());
        report.Validation.back().Stats = v;
    }
    if (!csv)
        std::printf("calibrated method written to %s\n", out.c_str());
    // The report is written last. If it fails, the calibrated method file already exists and stays
    // as written.
    if (!reportPath.empty()) {
        std::string why;
        int pages = 0;
        if (!WriteQuantCalibrationReport(QString::fromStdString(reportPath), report, &why, &pages))
            return Refused("calibrate", reportPath + ": " + why);
        if (!csv)
            std::printf("calibration report written to %s (%d pages)\n", reportPath.c_str(), pages);
    }
    return ExitOk;
}

// --- predict ----------------------------------------------------------------------------------

int Predict(const std::vector<std::string>& args)
{
    static const char* const usage = "predict METHOD.zqm FILE... [--report OUT.pdf] [--to-archive] [--csv]";
    // At least a method and one more word are needed; a method with only options still fails the
    // files check.
    if (args.size() < 2)
        return Usage(usage);
    TQuantMethod m;
    if (const std::string why = ReadQuantMethod(args[0], m); !why.empty())
        return Refused("predict", args[0] + ": " + why);
    // Every analyte must be calibrated before any sample is read.
    for (const TQuantAnalyte& a : m.Analytes)
        if (!a.Calibration.Done)
            return Refused("predict", args[0] + ": " + a.Name + " is not calibrated");
    bool csv = false, toArchive = false;
    std::string reportPath;
    std::vector<std::string> files;
    // Options may come anywhere among the sample files.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--csv")
            csv = true;
        else if (args[i] == "--report" && i + 1 < args.size())
            reportPath = args[++i];
        else if (args[i] == "--to-archive")
            toArchive = true;
        else if (!args[i].empty() && args[i][0] != '-')
            files.push_back(args[i]);
        else
            return Usage(usage);
    }
    if (files.empty())
        return Usage(usage);
    if (csv)
        std::printf("file,analyte,value,low,high,unit,range\n");
    TQuantResultsReport results;
    results.Method = m;
    int status = ExitOk;
    for (const std::string& f : files) {
        std::vector<double> x, y;
        // An unreadable file sets the status and gets one prediction per analyte carrying an
        // error, and the loop goes on with the next file. The status ends as the last failure
        // assigned.
        if (const int r = ReadSpectrum(f, x, y, "predict"); r != ExitOk) {
            status = r;
            // The report lists it too: a sample left off would read as never measured.
            TQuantPrediction unread;
            unread.Error = "光谱文件无法读取";
            results.Samples.push_back(f);
            results.Predictions.emplace_back(m.Analytes.size(), unread);
            continue;
        }
        const std::vector<TQuantPrediction> p = PredictQuant(m, x, y);
        results.Samples.push_back(f);
        results.Predictions.push_back(p);
        // The loop stops at the shorter of the predictions and the analytes, so neither is indexed
        // past its end.
        for (size_t k = 0; k < p.size() && k < m.Analytes.size(); ++k) {
            const TQuantAnalyte& a = m.Analytes[k];
            if (!p[k].Error.empty()) {
                std::fprintf(stderr, "zq735-cli: quant-method predict: %s: %s: %s\n", f.c_str(),
                             a.Name.c_str(), p[k].Error.c_str());
                status = ExitRefused;
                continue;
            }
            // BelowRange is checked first, so a prediction flagged both ways reads "below".
            const char* range = p[k].BelowRange ? "below" : p[k].AboveRange ? "above" : "inside";
            if (csv)
                std::printf("%s,%s,%.10g,%.10g,%.10g,%s,%s\n", f.c_str(), a.Name.c_str(), p[k].Value,
                            p[k].Low, p[k].High, a.Unit.c_str(), range);
            else
                std::printf("%s: %s %.6g %s (95 %% interval %.6g to %.6g)%s\n", f.c_str(), a.Name.c_str(),
                            p[k].Value, a.Unit.c_str(), p[k].Low, p[k].High,
                            p[k].BelowRange   ? ", below the calibrated range"
                            : p[k].AboveRange ? ", above the calibrated range"
                                              : "");
        }
    }
    // The archive takes all samples, including the unread ones with their error entries. The count
    // printed is samples × analytes; for example, 3 files and 2 analytes give 6.
    if (toArchive) {
        auto archive = cli::OpenArchive();
        // A null archive ends the command with the usage code, and no message is printed here.
        if (!archive)
            return ExitUsage;
        int64_t id = 0;
        std::string why;
        if (!ArchiveQuantResults(*archive, m, results.Samples, results.Predictions, id, why))
            return Refused("predict", "archive: " + why);
        if (!csv)
            std::printf("method #%lld and %zu result(s) kept in the archive\n", static_cast<long long>(id),
                        results.Samples.size() * m.Analytes.size());
    }
    // The report is written after the archive, so an archive failure returns before any report is
    // written.
    if (!reportPath.empty()) {
        std::string why;
        if (!WriteQuantResultsReport(QString::fromStdString(reportPath), results, &why))
            return Refused("predict", reportPath + ": " + why);
        if (!csv)
            std::printf("results report written to %s\n", reportPath.c_str());
    }
    // Results may already be printed, yet the status is non-zero when any file or prediction
    // failed.
    return status;
}

// --- working-curve --------------------------------------------------------------------------

int WorkingCurve(const std::vector<std::string>& args)
{
    static const char* const usage = "working-curve METHOD.zqm FILE=MG... -o CURVE.irc";
    if (args.empty() || args[0].empty() || args[0][0] == '-')
        return Usage(usage);
    TQuantMethod m;
    if (const std::string why = ReadQuantMethod(args[0], m); !why.empty())
        return Refused("working-curve", args[0] + ": " + why);
    std::string out;
    std::vector<TQuantStandard> standards;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            out = args[++i];
            continue;
        }
        if (args[i].empty() || args[i][0] == '-')
            return Usage(usage);
        TQuantStandard s;
        std::string path;
        // Each standard gives exactly one number, its mass per the usage text, whatever the number
        // of analytes in the method.
        if (const int r = ReadStandard(args[i], 1, s, path, "working-curve"); r != ExitOk)
            return r;
        standards.push_back(std::move(s));
    }
    // -o is required, and only the method's first analyte is used.
    if (out.empty() || standards.empty() || m.Analytes.empty())
        return Usage(usage);
    TNDTable table;
    if (const std::string why = BuildWorkingCurve(m.Analytes.front(), standards, table); !why.empty()) {
        std::fprintf(stderr, "zq735-cli: quant-method working-curve: %s\n", why.c_str());
        return ExitRefused;
    }
    // SaveCurveFile returns 0 on success.
    if (table.SaveCurveFile(out) != 0)
        return Refused("working-curve", out + ": cannot be written");
    // Prints the slope k, the intercept b and the correlation coefficient R of the built curve.
    std::printf("%s: %d standards, k %.6g, b %.6g, R %.6f\n", out.c_str(), table.StdCount, table.Slope,
                table.Intercept, table.CorrCoef);
    return ExitOk;
}

// --- archived ------------------------------------------------------------------------------

// The methods kept in the archive; with an id, that method's results, and
// with -o its file written back.
int Archived(const std::vector<std::string>& args)
{
    static const char* const usage = "archived [ID [-o METHOD.zqm]] [--csv]";
    bool csv = false;
    int id = 0;
    std::string out;
    // The first bare whole number in 1..2000000000 becomes the id. A second number, or one out of
    // range, falls to usage because id is then no longer 0.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--csv")
            csv = true;
        else if (args[i] == "-o" && i + 1 < args.size())
            out = args[++i];
        else if (id == 0 && cli::ParseInt(args[i], 1, 2000000000, id))
            continue;
        else
            return Usage(usage);
    }
    // -o needs an id, because it writes back one method's file.
    if (!out.empty() && id == 0)
        return Usage(usage);
    auto archive = cli::OpenArchive();
    if (!archive)
        return ExitUsage;
    std::string error;
    // Without an id, every archived method is listed with its result count and SHA-256 text.
    if (id == 0) {
        std::vector<TArchivedMethod> methods;
        if (!archive->QuantMethods(methods, error))
            return Refused("archived", error);
        if (csv)
            std::printf("id,name,saved,results,sha256\n");
        for (const TArchivedMethod& m : methods)
            std::printf(csv ? "%lld,%s,%s,%lld,%s\n" : "#%lld\t%s\t%s\t%lld results\t%s\n",
                        static_cast<long long>(m.Id), m.Name.c_str(), m.SavedAt.c_str(),
                        static_cast<long long>(m.Results), m.Sha256.c_str());
        return ExitOk;
    }
    // The stored text is parsed before anything is written, so a text that does not parse as a
    // method is refused instead of being copied to disk.
    if (!out.empty()) {
        std::string name, text;
        TQuantMethod m;
        if (!archive->QuantMethodText(id, name, text, error))
            return Refused("archived", error);
        // Read back before it is written: what leaves is a method the program opens.
        if (const std::string why = ParseQuantMethod(text, m); !why.empty())
            return Refused("archived", "#" + std::to_string(id) + ": " + why);
        if (const std::string why = WriteQuantMethod(m, out); !why.empty())
            return Refused("archived", out + ": " + why);
        std::printf("method #%d (%s) written to %s\n", id, name.c_str(), out.c_str());
        return ExitOk;
    }
    // With an id and no -o, that method's stored results are listed.
    std::vector<TArchivedResult> results;
    if (!archive->QuantResults(id, results, error))
        return Refused("archived", error);
    if (csv)
        std::printf("id,predicted,sample,analyte,value,low,high,unit,range,error\n");
    // Missing numbers go through Cell, so they show as "-" in the table and as empty fields in
    // CSV.
    for (const TArchivedResult& r : results)
        std::printf(csv ? "%lld,%s,%s,%s,%s,%s,%s,%s,%s,%s\n" : "#%lld  %s  %s  %s  %s (%s to %s) %s %s%s\n",
                    static_cast<long long>(r.Id), r.PredictedAt.c_str(), r.Sample.c_str(), r.Analyte.c_str(),
                    Cell(r.Value, "%.10g", csv).c_str(), Cell(r.Low, "%.10g", csv).c_str(),
                    Cell(r.High, "%.10g", csv).c_str(), r.Unit.c_str(), r.Range.c_str(), r.Error.c_str());
    return ExitOk;
}

int RunQuantMethod(const std::vector<std::string>& args)
{
    // The first word selects the subcommand, and the remaining words are passed on to it.
    if (args.empty())
        return Usage("new|show|calibrate|predict|working-curve|archived ...");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "new")
        return New(rest);
    if (args[0] == "show")
        return Show(rest);
    if (args[0] == "calibrate")
        return Calibrate(rest);
    if (args[0] == "predict")
        return Predict(rest);
    if (args[0] == "working-curve")
        return WorkingCurve(rest);
    if (args[0] == "archived")
        return Archived(rest);
    return Usage("new|show|calibrate|predict|working-curve|archived ...");
}

// Registers the command at static initialisation with the full usage text.
[[maybe_unused]] const bool Registered = cli::Register({"quant-method", UsageText, &RunQuantMethod});

}  // namespace
