// zq735-cli qualify: 仪器性能验证 of a polystyrene film's spectrum, on a saved
// scan or (through zq735_cli_main.cpp) on one just measured, with the
// reference table of the data folder (or the preset), the result appended to
// the data folder's history, and optionally the report as a PDF.

#include <QDir>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "acquisition/SysConfig.h"
#include "app/CliCommand.h"
#include "document/ProcessingSteps.h"
#include "fileio/RegularFile.h"
#include "qualify/Qualification.h"
#include "qualify/QualificationHistory.h"
#include "qualify/QualificationTable.h"
#include "report/QualificationReport.h"

namespace {

// Runs the qualify command. RunQualify parses the arguments, picks a reference table, reads one
// curve of a scan and checks it with Qualify against that table. It then prints the result rows as
// an aligned table or as CSV, followed by the overall verdict, optionally writes a PDF report, and
// appends the result to the history file in the data folder. The --history and --write-table
// branches return before any spectrum is read. The registered command passes an empty instrument
// name, so the default name is shown. The exit status is ok on a pass and refused on a fail; a
// table, PDF or history failure gives the usage code instead.
const char* const kUsage =
    "  qualify FILE.ir [--curve N] [--table FILE] [-o REPORT.pdf] [--csv]\n"
    "  qualify --simulate [--sim-speed N] [--sim-fault F] [--port DEVICE] [--table FILE] [-o REPORT.pdf] "
    "[--csv]\n"
    "                          仪器性能验证 on a polystyrene film: band positions and resolution\n"
    "                          against the reference table; with an instrument: reset, calibrate,\n"
    "                          100 % baseline and a scan of the film first; exit 1 when it fails\n"
    "  qualify --history       the past results with each band's drift\n"
    "  qualify --write-table FILE   the preset reference table, to edit\n";

// Prints every qualify usage line to stderr and returns the usage exit code, so a parse error can
// end with `return Usage();`.
int Usage()
{
    std::fprintf(stderr, "zq735-cli: usage:\n%s", kUsage);
    return cli::ExitUsage;
}

std::string DataPath(const char* name)
{
    // The name is taken as UTF-8 and the joined path is converted back to a std::string, so file
    // names with CJK characters keep their bytes.
    return QDir(DataFolder()).filePath(QString::fromUtf8(name)).toStdString();
}

// Columns by how wide a terminal shows them: a CJK character takes two.
int DisplayWidth(const std::string& s)
{
    int w = 0;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the UTF-8 sequence length: below 0x80 one byte, below 0xE0 two,
        // below 0xF0 three, otherwise four.
        const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // Three- and four-byte sequences count as two columns and the shorter ones as one; for
        // example "漂移 x" is 3+3+1+1 bytes and 2+2+1+1 = 6 columns.
        w += len >= 3 ? 2 : 1;
        i += len;
    }
    return w;
}

std::string Pad(const std::string& s, int width)
{
    // When the text is already as wide as the column or wider, max(0, …) keeps the count at zero,
    // so no padding is added and the size never wraps round.
    return s + std::string(static_cast<size_t>(std::max(0, width - DisplayWidth(s))), ' ');
}

std::string CsvField(const std::string& s)
{
    // A field containing a comma or a double quote is enclosed in double quotes; any other field
    // is passed through unchanged.
    return s.find_first_of(",\"") == std::string::npos ? s : "\"" + s + "\"";
}

void PrintRows(const std::vector<std::vector<std::string>>& rows, bool csv)
{
    // First pass: rows may have different lengths, so the widths vector grows on demand. Each
    // column gets its widest cell plus two columns of gap; for cells "1601.2" (6) and "谱带" (4),
    // the width is 8.
    std::vector<int> widths;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c)
                widths.push_back(0);
            widths[c] = std::max(widths[c], DisplayWidth(row[c]) + 2);
        }
    for (const auto& row : rows) {
        std::string line;
        // Second pass: the last cell of a row is not padded, so lines carry no trailing spaces. In
        // CSV mode the widths are ignored and cells are joined with commas.
        for (size_t c = 0; c < row.size(); ++c)
            line += csv ? (c > 0 ? "," : "") + CsvField(row[c])
                        : (c + 1 < row.size() ? Pad(row[c], widths[c]) : row[c]);
        std::printf("%s\n", line.c_str());
    }
}

std::string DateText(const TScanDateTime& d)
{
    char buf[64];
    // A scan with no recorded date is stamped with the current local time. That text also goes
    // into the header, the PDF and the history.
    if (ScanDateSet(d)) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.Year, d.Month, d.Day, d.Hour,
                      d.Minute, d.Second);
    } else {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        // localtime_r is the POSIX reentrant form, so no shared static tm is involved.
        localtime_r(&now, &tm);
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    }
    return buf;
}

int ShowHistory()
{
    const std::string path = DataPath(kQualificationHistoryName);
    std::vector<THistoryRow> rows;
    std::string error;
    if (!ReadQualificationHistory(path, rows, error)) {
        std::fprintf(stderr, "zq735-cli: qualify: %s: %s\n", path.c_str(), error.c_str());
        // An unreadable history file counts as a usage error, but an empty one is a normal,
        // successful result.
        return cli::ExitUsage;
    }
    if (rows.empty()) {
        std::printf("没有性能验证记录 (%s)\n", path.c_str());
        return cli::ExitOk;
    }
    std::string lastRun;
    int runs = 0;
    // The history holds rows per band. A run is a group of consecutive rows with the same date and
    // source, so only the first row of each group prints the run's verdict. Rows of one run must
    // be adjacent, or they are counted twice.
    for (const THistoryRow& r : rows)
        if (r.Date + r.Source != lastRun) {
            lastRun = r.Date + r.Source;
            ++runs;
            std::printf("%s  %s  %s\n", r.Date.c_str(), VerdictText(r.RunPass), r.Source.c_str());
        }
    std::printf("\n%d 次验证; 各谱带的漂移 (cm-1, 最后一次减第一次):\n", runs);
    // Each band's drift is printed with a sign (for example +0.35), followed by the position found
    // on each date.
    for (const TBandDrift& d : BandDrifts(rows)) {
        std::printf("%s cm-1: 漂移 %+.2f\n", d.Reference.c_str(), d.Drift);
        for (const auto& [date, found] : d.Found)
            std::printf("  %s  %.2f\n", date.c_str(), found);
    }
    return cli::ExitOk;
}

// The table: the one asked for, else the data folder's, else the preset.
bool LoadTable(std::string path, TQualificationTable& table, std::string& name)
{
    // The table and name start as the preset, so a call with no path and no table file in the data
    // folder succeeds with the preset.
    table = DefaultQualificationTable();
    name = "预设";
    // An explicit --table path wins. The data folder's table is used only when no path was given
    // and that file exists as a regular file.
    if (path.empty() && IsRegularFile(DataPath(kQualificationTableName)))
        path = DataPath(kQualificationTableName);
    if (path.empty())
        return true;
    std::string error;
    // A table file that exists but cannot be read is an error, not a silent fallback to the
    // preset.
    if (!ReadQualificationTable(path, table, error)) {
        std::fprintf(stderr, "zq735-cli: qualify: 参考表 %s 无法使用: %s\n", path.c_str(), error.c_str());
        return false;
    }
    // The header then reports the path that was actually read instead of "预设".
    name = path;
    return true;
}

}  // namespace

namespace cli {

// Loads only the table that --table names, or the default one, and reports whether it is usable,
// without reading a spectrum. A trailing "--table" with no value is skipped by the loop bound.
int CheckQualifyTable(const std::vector<std::string>& args)
{
    std::string path;
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--table")
            path = args[i + 1];
    TQualificationTable table;
    std::string name;
    return LoadTable(path, table, name) ? ExitOk : ExitUsage;
}

// instrument is the name shown in the header and the PDF; an empty one gives the default name.
int RunQualify(const std::vector<std::string>& args, const std::string& instrument)
{
    std::string path, tablePath, pdf;
    int curveNo = 1;
    bool csv = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        // When the value is not a whole number in 1..20, this branch fails and "--curve", which
        // starts with '-', falls through to the final usage branch.
        if (a == "--curve" && more && ParseInt(args[i + 1], 1, 20, curveNo)) {
            ++i;
        } else if (a == "--table" && more) {
            tablePath = args[++i];
        } else if (a == "-o" && more) {
            pdf = args[++i];
        } else if (a == "--csv") {
            csv = true;
        } else if (a == "--history" && args.size() == 1) {
            return ShowHistory();
        } else if (a == "--write-table" && more && args.size() == 2) {
            const std::string out = args[++i];
            // WriteQualificationTable returns an errno-style code, with 0 meaning success; the
            // code is turned into text with strerror.
            if (const int e = WriteQualificationTable(out, DefaultQualificationTable()); e != 0) {
                std::fprintf(stderr, "zq735-cli: qualify: 无法写入文件 %s: %s\n", out.c_str(),
                             std::strerror(e));
                return ExitUsage;
            }
            std::printf("wrote %s\n", out.c_str());
            return ExitOk;
        } else if (path.empty() && a.rfind("-", 0) != 0) {
            path = a;
        } else {
            return Usage();
        }
    }
    if (path.empty())
        return Usage();

    TQualificationTable table;
    std::string tableName;
    if (!LoadTable(tablePath, table, tableName))
        return ExitUsage;

    TDocCurve curve;
    TScanDateTime date;
    if (const int r = ReadCurve(path, curveNo, curve, date, "qualify"); r != ExitOk)
        return r;
    // Time-driven scans (ScanMode 2) and modes above 1 are refused. The two remaining modes are
    // told apart by the flag Mode == 1 passed to QualificationSpectrum.
    if (curve.Params.ScanMode == 2 || curve.Params.Mode > 1) {
        std::fprintf(stderr, "zq735-cli: qualify: %s: 需要透过率或吸光度光谱（不是时间驱动或单光束）\n",
                     path.c_str());
        return ExitUsage;
    }
    const std::vector<double> x = CurveAbscissas(curve);
    const std::vector<double> y(curve.Values.begin(), curve.Values.end());
    const TQualificationSpectrum spectrum = QualificationSpectrum(x, y, curve.Params.Mode == 1);
    const TQualificationResult result = Qualify(spectrum, table);

    // when and where are computed once and used in the header, the PDF and the history, so all
    // three agree.
    const std::string when = DateText(date);
    const std::string where = instrument.empty() ? "ZQ735 红外分光光度计" : instrument;
    // The header is left out in CSV mode, so the output stays a plain list of rows.
    if (!csv) {
        std::printf("仪器性能验证  %s\n仪器: %s\n日期: %s\n参考表: %s\n\n", path.c_str(), where.c_str(),
                    when.c_str(), tableName.c_str());
    }
    PrintRows(QualificationRows(result), csv);
    // The failed items are joined with ", " and used both in the verdict line and in the stderr
    // message.
    const std::vector<std::string> failures = result.Failures();
    std::string failed;
    for (size_t i = 0; i < failures.size(); ++i)
        failed += (i > 0 ? ", " : "") + failures[i];
    if (csv)
        std::printf("总结论,%s\n", VerdictText(result.Pass));
    else
        std::printf("\n总结论: %s%s%s\n", VerdictText(result.Pass),
                    failed.empty() ? "" : "  不合格项: ", failed.c_str());

    // The status starts from the verdict. A later PDF or history failure overwrites it with the
    // usage code, even for a failed run.
    int status = result.Pass ? ExitOk : ExitRefused;
    if (!pdf.empty()) {
        // The report holds pointers to result and spectrum; both live until the function returns,
        // which is after the PDF call.
        const TQualificationReport report{where, when, path, &result, &spectrum};
        std::string error;
        if (!PrintQualificationReportToPdf(QString::fromStdString(pdf), report, &error)) {
            std::fprintf(stderr, "zq735-cli: qualify: %s %s\n", error.c_str(), pdf.c_str());
            status = ExitUsage;
        }
    }
    std::string error;
    const std::string history = DataPath(kQualificationHistoryName);
    // The history is appended whether the run passed or not, and even when the PDF could not be
    // written.
    if (!AppendQualificationHistory(history, HistoryRows(result, when, path), error)) {
        std::fprintf(stderr, "zq735-cli: qualify: 结果未记入 %s: %s\n", history.c_str(), error.c_str());
        status = ExitUsage;
    }
    // The failure is repeated on stderr, so it is seen even when stdout is redirected or in CSV
    // form.
    if (!result.Pass)
        std::fprintf(stderr, "zq735-cli: qualify: 不合格: %s\n", failed.c_str());
    return status;
}

}  // namespace cli

namespace {
int RunQualifyFile(const std::vector<std::string>& args)
{
    return cli::RunQualify(args, "");
}
// Registers the command at static initialisation; this entry point has no instrument name.
const bool Registered = cli::Register({"qualify", kUsage, &RunQualifyFile});
}  // namespace
