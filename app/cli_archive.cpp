// zq735-cli archive add FILE... | archive list [...] | archive export ID -o FILE
// zq735-cli library import DIR --name NAME | library search FILE [...] | library list
// zq735-cli identity FILE --reference ID|NAME [--threshold T]

#include <cstdio>
#include <memory>

#include "acquisition/SysConfig.h"
#include "app/CliCommand.h"
#include "archive/Archive.h"
#include "archive/ArchiveFiles.h"
#include "archive/ArchiveSearch.h"
#include "archive/ArchiveSettings.h"
#include "document/SpectrumDocument.h"
#include "document/SpectrumFile.h"
#include "formats/SpectrumCurves.h"
#include "formats/SpectrumFiles.h"
#include "text/GbkText.h"

namespace {

using cli::ExitOk;
using cli::ExitRefused;
using cli::ExitUsage;

using cli::OpenArchive;

// Prints the usage text after the program's prefix and returns ExitUsage, so a caller can end with
// `return Usage(...)`. Multi-line texts carry their own indentation for the lines after the first.
int Usage(const char* text)
{
    std::fprintf(stderr, "zq735-cli: usage: %s\n", text);
    return ExitUsage;
}

// Where spectra archived from here say they were measured.
TArchiveSource HereSource()
{
    // Only the data folder is filled in; every other field of the source keeps the value
    // TArchiveSource starts with.
    TArchiveSource s;
    s.DataFolder = DataFolder().toStdString();
    return s;
}

// Mode codes 0 and 1 print as "%T" and "Abs". Every other code prints as "SB", including 2, which
// `--mode E` selects in ArchiveList.
const char* ModeWord(int mode)
{
    return mode == 0 ? "%T" : mode == 1 ? "Abs" : "SB";
}

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" of a real day: the archive compares
// dates as such texts.
bool IsDateText(const std::string& t)
{
    // Only the two shapes are considered: 10 characters for a day alone, 19 for a day with a time.
    if (t.size() != 10 && t.size() != 19)
        return false;
    // The copy handed to ScanDateOfLongDate uses '/' between the parts of the day. Every '-' among
    // the first ten characters becomes '/'.
    std::string slashed = t.substr(0, 10);
    for (char& c : slashed)
        c = c == '-' ? '/' : c;
    // The dash positions are checked on the text as typed. The slashed copy alone would also
    // accept a text that has '/' where the dashes belong.
    if (t[4] != '-' || t[7] != '-')
        return false;
    // A bare day gets " 00:00:00", so both shapes reach the parser as day plus time. A
    // 19-character text keeps its own tail from index 10. Whether the day and time exist is left
    // to ScanDateValid.
    return ScanDateValid(ScanDateOfLongDate(slashed + (t.size() == 10 ? " 00:00:00" : t.substr(10))));
}

// --- archive -----------------------------------------------------------------------------

int ArchiveAdd(const std::vector<std::string>& files)
{
    // An empty list is a usage error before any archive is opened.
    if (files.empty())
        return Usage("archive add FILE...");
    // One archive serves every file. Null means OpenArchive has already said why on standard
    // error.
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    // A bad file does not stop the rest: it sets the status to ExitUsage and the loop goes on with
    // the next file.
    int status = ExitOk;
    for (const std::string& f : files) {
        std::vector<TArchivedSpectrum> added;
        std::string error;
        // The library argument is 0 here. LibraryImport passes the id it got from LibraryId in
        // this place.
        if (!ArchiveFile(*archive, f, HereSource(), 0, added, error)) {
            std::fprintf(stderr, "zq735-cli: archive add: %s: %s\n", f.c_str(), error.c_str());
            status = ExitUsage;
            continue;
        }
        // One line per spectrum added, tab-separated as id, name and file. A single file can yield
        // several lines.
        for (const TArchivedSpectrum& a : added)
            std::printf("%lld\t%s\t%s\n", static_cast<long long>(a.Id), a.Name.c_str(), f.c_str());
    }
    return status;
}

// Every option with a value needs a following word. An unknown option, or a `--mode` or `--limit`
// value that fails its check, falls through to the usage text.
int ArchiveList(const std::vector<std::string>& args)
{
    TArchiveQuery query;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "--name" && more)
            query.Name = args[++i];
        else if (a == "--batch" && more)
            query.Batch = args[++i];
        else if (a == "--note" && more)
            query.Note = args[++i];
        else if (a == "--from" && more)
            query.From = args[++i];
        else if (a == "--to" && more)
            query.To = args[++i];
        else if (a == "--library" && more)
            query.Library = args[++i];
        else if (a == "--mode" && more && (args[i + 1] == "T" || args[i + 1] == "A" || args[i + 1] == "E"))
            query.Mode = args[++i] == "T" ? 0 : args[i] == "A" ? 1 : 2;
        else if (a == "--limit" && more && cli::ParseInt(args[i + 1], 1, 1000000, query.Limit))
            ++i;
        else
            return Usage(
                "archive list [--name TEXT] [--batch TEXT] [--note TEXT] [--from DATE] [--to DATE]\n"
                "       [--mode T|A|E] [--library NAME] [--limit N]");
    }
    // Both bounds are checked before the archive is opened, so a mistyped date costs no open. An
    // empty bound means no bound.
    for (const std::string* d : {&query.From, &query.To}) {
        if (!d->empty() && !IsDateText(*d)) {
            std::fprintf(stderr,
                         "zq735-cli: archive list: '%s' is no date (YYYY-MM-DD or YYYY-MM-DD HH:MM:SS)\n",
                         d->c_str());
            return ExitUsage;
        }
    }
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    std::vector<TArchiveEntry> entries;
    std::string error;
    // A failed listing counts as refused (exit 1), unlike a failed open, which is exit 2.
    if (!archive->List(query, entries, error)) {
        std::fprintf(stderr, "zq735-cli: archive list: %s\n", error.c_str());
        return ExitRefused;
    }
    // The columns are id, scan date ("-" when it is empty), mode word, points, name, batch and
    // source file.
    for (const TArchiveEntry& e : entries)
        std::printf("%lld\t%s\t%s\t%d\t%s\t%s\t%s\n", static_cast<long long>(e.Id),
                    e.ScanDate.empty() ? "-" : e.ScanDate.c_str(), ModeWord(e.Mode), e.Points, e.Name.c_str(),
                    e.Batch.c_str(), e.Source.File.c_str());
    return ExitOk;
}

// The first bare word is the id and `-o` takes the word after it. A second bare word clears both
// and sets i to the end. The check below then reports usage; so does `-o` given last, because it
// lands on that same branch.
int ArchiveExport(const std::vector<std::string>& args)
{
    std::string idText, out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size())
            out = args[++i];
        else if (idText.empty())
            idText = args[i];
        else
            idText.clear(), out.clear(), i = args.size();
    }
    int id = 0;
    // Both a missing output and an id outside 1 to 2000000000 (which fits in an int) give the
    // usage text.
    if (out.empty() || !cli::ParseInt(idText, 1, 2000000000, id))
        return Usage("archive export ID -o FILE.ir|FILE.jdx|FILE.csv|FILE.spc");
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    TDocCurve curve;
    TScanDateTime date;
    TArchiveEntry entry;
    std::string error;
    // A failed lookup, for example an id nobody archived, is refused rather than a usage error.
    if (!archive->Get(id, curve, date, entry, error)) {
        std::fprintf(stderr, "zq735-cli: archive export: %s\n", error.c_str());
        return ExitRefused;
    }
    // A spectrum file is written as a whole document. Its view spans the curve's data range on x
    // and YStart to YEnd on y, so the file opens showing the whole curve. Every other kind goes
    // through ExportFile.
    if (FileKindOf(out) == TFileKind::SpectrumFile) {
        TSpectrumDocument doc;
        doc.Date = date;
        TDocView view;
        view.XFrom = curve.Info.XDataFrom;
        view.XTo = curve.Info.XDataTo;
        view.YFrom = curve.Params.YStart;
        view.YTo = curve.Params.YEnd;
        doc.SetView(view);
        // The curve is moved into the document here. The ExportFile branch that reads `curve` runs
        // only when this branch did not.
        doc.Put(std::move(curve));
        // Any nonzero result from WriteSpectrumFile counts as failure. It is reported in the
        // window's wording as a bad file (exit 2).
        if (WriteSpectrumFile(out, doc) != 0) {
            std::fprintf(stderr, "zq735-cli: 无法存储文件 %s\n", out.c_str());
            return ExitUsage;
        }
    } else if (!ExportFile({curve}, date, out, error)) {
        std::fprintf(stderr, "zq735-cli: archive export: %s\n", error.c_str());
        return ExitUsage;
    }
    // Only after a successful write does this confirmation go to standard output.
    std::printf("exported %d %s into %s\n", id, entry.Name.c_str(), out.c_str());
    return ExitOk;
}

// The first word picks the subcommand, and the words after it are handed on.
int RunArchive(const std::vector<std::string>& args)
{
    if (args.empty())
        return Usage("archive add|list|export ...");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "add")
        return ArchiveAdd(rest);
    if (args[0] == "list")
        return ArchiveList(rest);
    if (args[0] == "export")
        return ArchiveExport(rest);
    return Usage("archive add|list|export ...");
}

// --- library -----------------------------------------------------------------------------

int LibraryImport(const std::vector<std::string>& args)
{
    // DIR is the first word not starting with '-'. A second such word, or any other option, gives
    // the usage text.
    std::string dir, name;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--name" && i + 1 < args.size())
            name = args[++i];
        else if (dir.empty() && !args[i].empty() && args[i][0] != '-')
            dir = args[i];
        else
            return Usage("library import DIR --name NAME");
    }
    if (dir.empty() || name.empty())
        return Usage("library import DIR --name NAME");
    std::vector<std::string> files;
    std::string error;
    // The files are gathered before the archive is opened, so an unreadable DIR costs no open.
    if (!ArchivableFiles(dir, files, error)) {
        std::fprintf(stderr, "zq735-cli: library import: %s\n", error.c_str());
        return ExitUsage;
    }
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    int64_t library = 0;
    // The name is resolved once to the id handed to every ArchiveFile below. A failure here
    // refuses the whole import before any file goes in.
    if (!archive->LibraryId(name, true, library, error)) {
        std::fprintf(stderr, "zq735-cli: library import: %s\n", error.c_str());
        return ExitRefused;
    }
    // `spectra` counts spectra archived, and `skipped` counts files that failed.
    size_t spectra = 0, skipped = 0;
    for (size_t k = 0; k < files.size(); ++k) {
        std::vector<TArchivedSpectrum> added;
        if (!ArchiveFile(*archive, files[k], HereSource(), library, added, error)) {
            // The readers name the file themselves.
            if (error.rfind(files[k] + ": ", 0) == 0)
                error.erase(0, files[k].size() + 2);
            std::fprintf(stderr, "skipped %s: %s\n", files[k].c_str(), error.c_str());
            ++skipped;
            continue;
        }
        // One file can add several spectra, so this count can exceed the count of files imported.
        spectra += added.size();
        // Progress goes to standard error after every hundredth file (100, 200, ...), so standard
        // output holds only the summary.
        if ((k + 1) % 100 == 0)
            std::fprintf(stderr, "%zu of %zu files\n", k + 1, files.size());
    }
    // The plural follows the counts: 1 gives "spectrum" and "file", any other count gives
    // "spectra" and "files". Files imported are all files less the skipped ones.
    std::printf("imported %zu spectr%s from %zu file%s into library %s; %zu file%s skipped\n", spectra,
                spectra == 1 ? "um" : "a", files.size() - skipped, files.size() - skipped == 1 ? "" : "s",
                name.c_str(), skipped, skipped == 1 ? "" : "s");
    // Even one skipped file makes the exit 1, although every other file went in.
    return skipped == 0 ? ExitOk : ExitRefused;
}

// Prints one line per library: its name and its count of spectra, tab-separated.
int LibraryList()
{
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    std::vector<std::pair<std::string, int64_t>> libraries;
    std::string error;
    if (!archive->Libraries(libraries, error)) {
        std::fprintf(stderr, "zq735-cli: library list: %s\n", error.c_str());
        return ExitRefused;
    }
    for (const auto& [name, count] : libraries)
        std::printf("%s\t%lld\n", name.c_str(), static_cast<long long>(count));
    return ExitOk;
}

// Shared by both usage paths of LibrarySearch, so the two texts cannot drift apart.
const char* const SearchUsage =
    "library search FILE [--curve N] [--library NAME] [--measure corr|dcorr|euclid] [--top N]\n"
    "       [--region A-B ...] [--keep-co2] [--csv]";

// A CSV field: quoted when it holds a separator, a quote or a line break.
std::string CsvField(const std::string& s)
{
    // A field with none of comma, quote, CR or LF passes as is. Otherwise it is quoted with inner
    // quotes doubled: x"y,z becomes "x""y,z".
    if (s.find_first_of(",\"\n\r") == std::string::npos)
        return s;
    std::string q = "\"";
    for (char c : s)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

int LibrarySearch(const std::vector<std::string>& args)
{
    std::string file;
    // The first curve is searched unless `--curve` picks another from 1 to 20.
    int curveN = 1;
    bool csv = false;
    TSearchRequest request;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        // Each `--region` is parsed into a fresh range and appended only when it parses. The
        // option may repeat, and each copy adds a region.
        TWavenumberRange range;
        if (a == "--curve" && more && cli::ParseInt(args[i + 1], 1, 20, curveN))
            ++i;
        else if (a == "--library" && more)
            request.Library = args[++i];
        else if (a == "--measure" && more && SearchMeasureOf(args[i + 1], request.Measure))
            ++i;
        else if (a == "--top" && more && cli::ParseInt(args[i + 1], 1, 1000, request.Top))
            ++i;
        else if (a == "--region" && more && ParseWavenumberRange(args[i + 1], range))
            request.Regions.push_back(range), ++i;
        else if (a == "--keep-co2")
            request.MaskCo2 = false;
        else if (a == "--csv")
            csv = true;
        else if (file.empty() && !a.empty() && a[0] != '-')
            file = a;
        else
            return Usage(SearchUsage);
    }
    if (file.empty())
        return Usage(SearchUsage);
    TDocCurve sample;
    TScanDateTime date;
    // ReadCurve has already written the reason on standard error when it returns anything but
    // ExitOk.
    if (const int r = cli::ReadCurve(file, curveN, sample, date, "library search"); r != ExitOk)
        return r;
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    TSearchOutcome outcome;
    std::string error;
    // A failed search is refused (exit 1). The sample file itself was already read successfully
    // above.
    if (!SearchArchive(*archive, sample, request, outcome, error)) {
        std::fprintf(stderr, "zq735-cli: library search: %s\n", error.c_str());
        return ExitRefused;
    }
    // The CSV form has a header and ranks counted from 1. Names go through CsvField because they
    // may hold commas.
    if (csv) {
        std::printf("rank,hqi,gap,id,name\n");
        for (size_t k = 0; k < outcome.Hits.size(); ++k) {
            const TSearchHit& h = outcome.Hits[k];
            std::printf("%zu,%.2f,%.2f,%lld,%s\n", k + 1, h.Quality, h.Gap, static_cast<long long>(h.Id),
                        CsvField(h.Name).c_str());
        }
        return ExitOk;
    }
    // The temporary string for "library NAME" lives until the end of this full expression, so its
    // c_str() stays valid for the whole printf call.
    std::printf("%s against %s: %zu spectra, %s, %s\n", file.c_str(),
                request.Library.empty() ? "the whole archive" : ("library " + request.Library).c_str(),
                outcome.Searched, SearchMeasureWord(request.Measure), SearchRegionText(request).c_str());
    std::printf("rank\tHQI\tgap\tid\tname\n");
    for (size_t k = 0; k < outcome.Hits.size(); ++k) {
        const TSearchHit& h = outcome.Hits[k];
        std::printf("%zu\t%.2f\t%.2f\t%lld\t%s\n", k + 1, h.Quality, h.Gap, static_cast<long long>(h.Id),
                    h.Name.c_str());
    }
    return ExitOk;
}

// `list` takes no further words. Any word after it gives the usage text.
int RunLibrary(const std::vector<std::string>& args)
{
    if (args.empty())
        return Usage("library import|search|list ...");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "import")
        return LibraryImport(rest);
    if (args[0] == "search")
        return LibrarySearch(rest);
    if (args[0] == "list" && rest.empty())
        return LibraryList();
    return Usage("library import|search|list ...");
}

// --- identity -----------------------------------------------------------------------------

int RunIdentity(const std::vector<std::string>& args)
{
    // Without options the threshold is 95, the curve is the first and the measure is correlation.
    static const char* const usage =
        "identity FILE --reference ID|NAME [--threshold T] [--curve N] [--measure corr|dcorr|euclid]";
    std::string file, reference;
    double threshold = 95.0;
    int curveN = 1;
    TSearchMeasure measure = TSearchMeasure::Correlation;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "--reference" && more)
            reference = args[++i];
        else if (a == "--threshold" && more && cli::ParseNumber(args[i + 1], threshold) && threshold >= 0 &&
                 threshold <= 100)
            ++i;
        else if (a == "--curve" && more && cli::ParseInt(args[i + 1], 1, 20, curveN))
            ++i;
        else if (a == "--measure" && more && SearchMeasureOf(args[i + 1], measure))
            ++i;
        else if (file.empty() && !a.empty() && a[0] != '-')
            file = a;
        else
            return Usage(usage);
    }
    // Both the sample file and the reference are required.
    if (file.empty() || reference.empty())
        return Usage(usage);
    TDocCurve sample;
    TScanDateTime date;
    if (const int r = cli::ReadCurve(file, curveN, sample, date, "identity"); r != ExitOk)
        return r;
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    std::string error;
    int64_t id = 0;
    // Resolve turns the reference, an id or a name, into an id. A failure is exit 2. An id of 0
    // means that nothing matched.
    if (!archive->Resolve(reference, id, error)) {
        std::fprintf(stderr, "zq735-cli: identity: %s\n", error.c_str());
        return ExitUsage;
    }
    if (id == 0) {
        std::fprintf(stderr, "zq735-cli: identity: no archived spectrum is %s\n", reference.c_str());
        return ExitUsage;
    }
    TIdentityOutcome outcome;
    // The sample's name field is converted from GBK to UTF-8 before it is handed to the test,
    // together with the file's path.
    if (!IdentityTest(*archive, sample, GbkFieldToUtf8(sample.Info.Name), file, id, measure, threshold,
                      outcome, error)) {
        std::fprintf(stderr, "zq735-cli: identity: %s\n", error.c_str());
        return ExitUsage;
    }
    // The regions printed are those of a default TSearchRequest, since identity takes no
    // `--region`.
    std::printf("%s against %lld %s: HQI %.2f (%s, %s), threshold %.2f: %s\n", file.c_str(),
                static_cast<long long>(id), outcome.ReferenceName.c_str(), outcome.Quality,
                SearchMeasureWord(measure), SearchRegionText(TSearchRequest{}).c_str(), threshold,
                outcome.Passed ? "pass" : "fail");
    // A pass exits 0 and a fail exits 1, so a script can branch on the result alone.
    return outcome.Passed ? ExitOk : ExitRefused;
}

// Runs at static initialisation. Because of `&&`, a later Register is not called once an earlier
// one returns false. Each usage text ends in a newline, as TFileCommand.Usage requires.
const bool Registered =
    cli::Register({"archive",
                   "  archive add FILE...     every spectrum of the files into the archive\n"
                   "  archive list [--name TEXT] [--batch TEXT] [--note TEXT] [--from DATE] [--to DATE]\n"
                   "       [--mode T|A|E] [--library NAME]\n"
                   "                          archived spectra: id, date, mode, points, name, batch, file\n"
                   "  archive export ID -o FILE.ir\n"
                   "                          an archived spectrum as a file (.ir, .jdx, .csv or .spc)\n",
                   &RunArchive}) &&
    cli::Register({"library",
                   "  library import DIR --name NAME\n"
                   "                          every .ir, .jdx/.dx, .csv and .spc of DIR into a library\n"
                   "                          (exit 1 when some files were skipped; the rest go in)\n"
                   "  library list            the libraries and how many spectra each holds\n"
                   "  library search FILE [--curve N] [--library NAME] [--measure corr|dcorr|euclid]\n"
                   "       [--top N] [--region A-B ...] [--keep-co2] [--csv]\n"
                   "                          the best matches (HQI 0-100) in a library or the archive\n",
                   &RunLibrary}) &&
    cli::Register({"identity",
                   "  identity FILE --reference ID|NAME [--threshold T] [--curve N] [--measure M]\n"
                   "                          QC identity test: exit 0 when the HQI reaches T (95)\n",
                   &RunIdentity});

}  // namespace
