// zq735-cli import FILE.jdx|FILE.csv|FILE.spc -o FILE.ir

#include <cstdio>

#include "app/CliCommand.h"
#include "document/SpectrumDocument.h"
#include "document/SpectrumFile.h"
#include "formats/SpectrumFiles.h"

namespace {

int RunImport(const std::vector<std::string>& args)
{
    std::string in, out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" && i + 1 < args.size()) {
            out = args[++i];
        } else if (in.empty() && !a.empty() && a[0] != '-') {
            in = a;
        } else {
            std::fprintf(stderr, "zq735-cli: import: bad or incomplete option '%s'\n", a.c_str());
            return cli::ExitUsage;
        }
    }
    if (in.empty() || out.empty()) {
        std::fprintf(stderr, "zq735-cli: usage: import FILE.jdx|FILE.csv|FILE.spc -o FILE.ir\n");
        return cli::ExitUsage;
    }
    TSpectrumDocument doc;
    std::vector<int> added;
    // The measurement's date comes along when the file names one.
    const TReadStatus status = ReadIntoDocument(doc, in, ImportKindOf(in), &added);
    if (!status.Ok()) {
        // A file holding what no spectrum file can (too many points or
        // curves, abscissas beyond any scale) is a bad file for this program.
        if (status.Unfit)
            std::fprintf(stderr, "zq735-cli: %s: %s\n", in.c_str(), status.Error.c_str());
        else
            std::fprintf(stderr, "zq735-cli: %s\n", status.Error.c_str());
        return cli::ExitUsage;
    }
    // A multifile SPC with more spectra than a spectrum file has slots.
    if (!status.LeftOut.empty())
        std::fprintf(stderr, "zq735-cli: %s: %s\n", in.c_str(), status.LeftOut.c_str());
    if (WriteSpectrumFile(out, doc) != 0) {
        std::fprintf(stderr, "zq735-cli: 无法存储文件 %s\n", out.c_str());
        return cli::ExitUsage;
    }
    std::printf("imported %zu spectr%s from %s into %s\n", added.size(), added.size() == 1 ? "um" : "a",
                in.c_str(), out.c_str());
    return cli::ExitOk;
}

const bool Registered =
    cli::Register({"import",
                   "  import FILE.jdx|FILE.csv|FILE.spc -o FILE.ir\n"
                   "                          a JCAMP-DX, CSV or SPC file as a spectrum file (of a\n"
                   "                          multifile SPC the first 20 spectra, the rest named)\n",
                   &RunImport});

}  // namespace
