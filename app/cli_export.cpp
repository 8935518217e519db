// zq735-cli export FILE.ir [--curve N] --jcamp|--csv|--spc [--affn] [-o OUT]

#include <cstdio>

#include "app/CliCommand.h"
#include "document/SpectrumDocument.h"
#include "formats/SpectrumCurves.h"
#include "formats/SpectrumFiles.h"

namespace {

// Arguments may come in any order. With no --curve, curve stays 0, the curve check below is
// skipped, and slot -1 goes to CurvesOfDocument; the help text describes that case as exporting
// every curve.
int RunExport(const std::vector<std::string>& args)
{
    std::string in, out, format;
    bool affn = false;
    int curve = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--jcamp" || a == "--csv" || a == "--spc") {
            // Giving the same format flag twice is accepted. A second, different flag is a usage
            // error, so "--csv --csv" works but "--csv --spc" exits.
            if (!format.empty() && format != a) {
                std::fprintf(stderr, "zq735-cli: export: one of --jcamp, --csv and --spc\n");
                return cli::ExitUsage;
            }
            format = a;
        } else if (a == "--affn") {
            affn = true;
        } else if (a == "--curve" && hasValue && cli::ParseInt(args[i + 1], 1, 20, curve)) {
            ++i;
        } else if (a == "-o" && hasValue) {
            out = args[++i];
        } else if (in.empty() && !a.empty() && a[0] != '-') {
            in = a;
        } else {
            std::fprintf(stderr, "zq735-cli: export: bad or incomplete option '%s'\n", a.c_str());
            return cli::ExitUsage;
        }
    }
    if (in.empty() || format.empty()) {
        std::fprintf(stderr, "zq735-cli: usage: export FILE.ir [--curve N] --jcamp|--csv|--spc [-o OUT]\n");
        return cli::ExitUsage;
    }
    TSpectrumDocument doc;
    if (const int r = cli::OpenDocument(doc, in); r != cli::ExitOk)
        return r;
    // --curve counts the file's curves from 1; they sit in slots 0, 1, ...
    const int slot = curve - 1;
    // The check runs only when --curve was given. For example, --curve 3 on a file with two curves
    // looks up slot 2, finds nullptr and exits.
    if (curve > 0 && doc.At(slot) == nullptr) {
        std::fprintf(stderr, "zq735-cli: %s has no curve %d\n", in.c_str(), curve);
        return cli::ExitUsage;
    }
    std::string text, error;
    // --jcamp is the fallback in the format mapping, since the flag check above leaves only the
    // three names. --affn chooses between Affn and DifDup ordinates.
    if (!ExportText(CurvesOfDocument(doc, slot), doc.Date,
                    format == "--csv"   ? TExportFormat::Csv
                    : format == "--spc" ? TExportFormat::Spc
                                        : TExportFormat::Jcamp,
                    text, error, affn ? TJcampForm::Affn : TJcampForm::DifDup)) {
        std::fprintf(stderr, "zq735-cli: %s: %s\n", in.c_str(), error.c_str());
        return cli::ExitUsage;
    }
    // Standard output gets only the exported text, with no confirmation line, so the output can be
    // piped.
    if (out.empty() || out == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return cli::ExitOk;
    }
    if (!WriteTextFile(out, text, error)) {
        std::fprintf(stderr, "zq735-cli: %s\n", error.c_str());
        return cli::ExitUsage;
    }
    std::printf("exported %s to %s\n", in.c_str(), out.c_str());
    return cli::ExitOk;
}

// Initializing this namespace-scope constant registers the command during static initialization;
// the value itself is never read.
const bool Registered =
    cli::Register({"export",
                   "  export FILE.ir [--curve N] --jcamp|--csv|--spc [--affn] [-o OUT]\n"
                   "                          every curve, or curve N, to OUT or standard output (several\n"
                   "                          curves: one compound JCAMP-DX file, CSV column pairs when\n"
                   "                          their abscissas differ, or one multifile SPC);\n"
                   "                          --affn: JCAMP-DX ordinates as plain numbers, not compressed\n",
                   &RunExport});

}  // namespace
