// The file work the window and zq735-cli share: kinds by name and content,
// reading with the operator's words when a file cannot be read, export that
// writes the whole file or nothing, and the saved-curves bookkeeping.

#include "formats/SpectrumFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "formats/SpectrumCurves.h"

namespace {

namespace fs = std::filesystem;

const std::string Data = std::string(ZQ735_TEST_DATA) + "/formats/";

class SpectrumFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = fs::temp_directory_path() / ("zq735-spectrum-files-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Path(const std::string& name) const { return (Dir / name).string(); }
    std::string Copy(const std::string& from, const std::string& name) const
    {
        fs::copy_file(from, Path(name), fs::copy_options::overwrite_existing);
        return Path(name);
    }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    static std::string Bytes(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // The curves of the film's spectrum file.
    static std::vector<TDocCurve> Film()
    {
        TSpectraFile f;
        EXPECT_TRUE(ReadSpectraPath(Data + "polystyrene.ir", f).Ok());
        return f.Curves;
    }

    fs::path Dir;
};

TEST_F(SpectrumFiles, KindsByNameThenByFirstBytes)
{
    struct TCase {
        std::string Name;
        TFileKind Kind;
        TFileKind Import;
        TExportFormat Export;
    };
    const std::string noFile = Path("none/x");
    for (const TCase& c : std::vector<TCase>{
             {"a.IR", TFileKind::SpectrumFile, TFileKind::Csv, TExportFormat::Jcamp},
             {"a.jdx", TFileKind::Jcamp, TFileKind::Jcamp, TExportFormat::Jcamp},
             {"a.DX", TFileKind::Jcamp, TFileKind::Jcamp, TExportFormat::Jcamp},
             {"a.jcamp", TFileKind::Jcamp, TFileKind::Jcamp, TExportFormat::Jcamp},
             {"a.csv", TFileKind::Csv, TFileKind::Csv, TExportFormat::Csv},
             {"a.TXT", TFileKind::Csv, TFileKind::Csv, TExportFormat::Csv},
             {"a.Spc", TFileKind::Spc, TFileKind::Spc, TExportFormat::Spc},
             // A dot in a folder's name is no extension; a name that names
             // no file and has no extension is left to the CSV reader.
             {"/tmp/x.csv/none", TFileKind::Csv, TFileKind::Csv, TExportFormat::Jcamp},
             {noFile, TFileKind::Csv, TFileKind::Csv, TExportFormat::Jcamp},
             // Names without an extension go by their first bytes.
             {Copy(Data + "polystyrene.ir", "film"), TFileKind::SpectrumFile, TFileKind::Csv,
              TExportFormat::Jcamp},
             {Copy(Data + "sqz.jdx", "block"), TFileKind::Jcamp, TFileKind::Jcamp, TExportFormat::Jcamp},
             {Write("bom-jcamp", "\xEF\xBB\xBF\r\n  ##TITLE=x\n"), TFileKind::Jcamp, TFileKind::Jcamp,
              TExportFormat::Jcamp},
             {Write("table", "x,y\n1,2\n"), TFileKind::Csv, TFileKind::Csv, TExportFormat::Jcamp},
         }) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FileKindOf(c.Name), c.Kind);
        EXPECT_EQ(ImportKindOf(c.Name), c.Import);
        EXPECT_EQ(ExportFormatOf(c.Name), c.Export);
    }
}

TEST_F(SpectrumFiles, EachKindReadsWithItsDate)
{
    TSpectraFile ir;
    ASSERT_TRUE(ReadSpectraPath(Data + "polystyrene.ir", ir).Ok());
    EXPECT_EQ(ir.Kind, TFileKind::SpectrumFile);
    ASSERT_EQ(ir.Curves.size(), 1u);
    EXPECT_TRUE(ScanDateValid(ir.Date));

    // The film exported and read back: the date travels in the JCAMP-DX text.
    const std::string jdx = Path("film.jdx");
    std::string error;
    ASSERT_TRUE(ExportFile(ir.Curves, ir.Date, jdx, error)) << error;
    TSpectraFile back;
    ASSERT_TRUE(ReadSpectraPath(jdx, back).Ok());
    EXPECT_EQ(back.Kind, TFileKind::Jcamp);
    ASSERT_EQ(back.Spectra.size(), 1u);
    EXPECT_EQ(LongDateOf(back.Date), LongDateOf(ir.Date));

    // A spectrum file under another name is read as one when asked to.
    TSpectraFile renamed;
    ASSERT_TRUE(
        ReadSpectraPath(Copy(Data + "polystyrene.ir", "film.dat"), TFileKind::SpectrumFile, renamed).Ok());
    EXPECT_EQ(renamed.Curves.size(), 1u);
}

// A file that cannot be read gives the window's words, and whatever the
// caller held before stays as it was.
TEST_F(SpectrumFiles, UnreadableAndDamagedFilesGiveTheirReason)
{
    const std::string film = Bytes(Data + "polystyrene.ir");
    const std::string cut = Write("cut.ir", film.substr(0, film.size() / 2));
    const std::string missingCsv = Path("missing.csv");
    const std::string garbage = Data + "hostile/garbage_digits.jdx";
    struct TCase {
        std::string Path;
        std::string Text;  // the whole text, or its start when it ends in "..."
    };
    for (const TCase& c : std::vector<TCase>{
             {Path("missing.ir"), "无法打开文件"},
             {Dir.string(), "无法导入文件\n" + Dir.string() + ": is a folder, not a file"},
             {cut, "不是光谱文件"},
             {Write("empty.ir", ""), "不是光谱文件"},
             {missingCsv, "无法导入文件\n" + missingCsv + ": cannot open the file"},
             {garbage, "无法导入文件\n" + garbage + ": line 9: ..."},
         }) {
        SCOPED_TRACE(c.Path);
        TSpectraFile out;
        out.Date.Year = 1999;
        out.Spectra.resize(2);
        const TReadStatus status = ReadSpectraPath(c.Path, out);
        EXPECT_FALSE(status.Ok());
        const std::string text = ReadFailureText(status);
        if (c.Text.ends_with("..."))
            EXPECT_EQ(text.substr(0, c.Text.size() - 3), c.Text.substr(0, c.Text.size() - 3));
        else
            EXPECT_EQ(text, c.Text);
        EXPECT_EQ(out.Date.Year, 1999);
        EXPECT_EQ(out.Spectra.size(), 2u);
    }
}

TEST_F(SpectrumFiles, ADocumentTakesAFileWholeOrNotAtAll)
{
    TSpectrumDocument doc;
    std::vector<int> added;
    // An import into an empty document brings the date along.
    const TScanDateTime filmDate = [] {
        TSpectraFile f;
        ReadSpectraPath(Data + "polystyrene.ir", f);
        return f.Date;
    }();
    std::string error;
    const std::string jdx = Path("film.jdx");
    ASSERT_TRUE(ExportFile(Film(), filmDate, jdx, error)) << error;
    ASSERT_TRUE(ReadIntoDocument(doc, jdx, TFileKind::Jcamp, &added).Ok());
    EXPECT_EQ(added, std::vector<int>{0});
    EXPECT_EQ(LongDateOf(doc.Date), LongDateOf(filmDate));

    // Into a document with curves the date stays; a file whose spectra do not
    // all fit adds none of them.
    doc.Date = {};
    ASSERT_TRUE(ReadIntoDocument(doc, jdx, TFileKind::Jcamp).Ok());
    EXPECT_FALSE(ScanDateSet(doc.Date));
    std::vector<TDocCurve> many;
    for (int i = 0; i < 19; ++i)
        many.push_back(Film().front());
    ASSERT_TRUE(ExportFile(many, {}, Path("many.jdx"), error)) << error;
    const TReadStatus full = ReadIntoDocument(doc, Path("many.jdx"), TFileKind::Jcamp);
    EXPECT_TRUE(full.Unfit);
    EXPECT_EQ(ReadFailureText(full), "无法导入文件\n曲线已满：图中只有 18 个空位");
    EXPECT_EQ(doc.Count(), 2);

    // A damaged spectrum file leaves the document as it was.
    const std::string film = Bytes(Data + "polystyrene.ir");
    const TReadStatus damaged =
        ReadIntoDocument(doc, Write("cut.ir", film.substr(0, film.size() - 100)), TFileKind::SpectrumFile);
    EXPECT_EQ(damaged.Open, OpenNotSpectrum);
    EXPECT_EQ(doc.Count(), 2);
    // A sound one replaces every curve.
    added.clear();
    ASSERT_TRUE(ReadIntoDocument(doc, Data + "two-ranges.ir", TFileKind::SpectrumFile, &added).Ok());
    EXPECT_EQ(added, (std::vector<int>{0, 1}));
    EXPECT_EQ(doc.Count(), 2);
}

TEST_F(SpectrumFiles, ExportWritesTheFormatItsNameAsksFor)
{
    const std::vector<TDocCurve> film = Film();
    std::string error;
    for (const char* name : {"film.csv", "film.TXT", "film.jdx", "film", "film.ir"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ExportFile(film, {}, Path(name), error)) << error;
        const std::string text = Bytes(Path(name));
        if (ExportFormatOf(name) == TExportFormat::Csv)
            EXPECT_EQ(text.substr(0, text.find('\n')), "wavenumber (cm-1),未命名 (%T)");
        else
            EXPECT_EQ(text.substr(0, 8), "##TITLE=");
    }
    // The form of the JCAMP-DX ordinates is the caller's.
    std::string affn, difdup;
    ASSERT_TRUE(ExportText(film, {}, TExportFormat::Jcamp, affn, error, TJcampForm::Affn));
    ASSERT_TRUE(ExportText(film, {}, TExportFormat::Jcamp, difdup, error, TJcampForm::DifDup));
    EXPECT_NE(affn, difdup);
    EXPECT_EQ(Bytes(Path("film.jdx")), difdup);
}

// An export that cannot be made says why and leaves the disk as it was: no
// new file, the older one byte for byte, no temporary beside it.
TEST_F(SpectrumFiles, ARefusedExportWritesNothing)
{
    TDocCurve empty = Film().front();
    empty.Values.clear();
    const std::string older = Write("older.jdx", "an earlier export\n");
    struct TCase {
        std::vector<TDocCurve> Curves;
        std::string Path;
        std::string Error;
    };
    for (const TCase& c : std::vector<TCase>{
             {{}, older, "no spectrum to export"},
             {{empty}, Path("new.csv"), "no spectrum to export"},
             {Film(), Path("no-folder/film.jdx"), "cannot write " + Path("no-folder/film.jdx")},
             {Film(), Dir.string(), "cannot write " + Dir.string()},
         }) {
        SCOPED_TRACE(c.Path);
        std::string error;
        EXPECT_FALSE(ExportFile(c.Curves, {}, c.Path, error));
        EXPECT_EQ(error, c.Error);
    }
    EXPECT_EQ(Bytes(older), "an earlier export\n");
    EXPECT_FALSE(fs::exists(Path("new.csv")));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Dir))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(SpectrumFiles, ACurveIsSavedWhileItIsWhatTheFileHolds)
{
    TDocCurve c = Film().front();
    c.Identity = 7;
    TSavedCurves saved;
    EXPECT_FALSE(saved.Saved(CurveKeyOf(c)));
    saved.Mark({CurveKeyOf(c)});
    EXPECT_TRUE(saved.Saved(CurveKeyOf(c)));

    // Whatever a spectrum file keeps makes a curve unsaved when it changes;
    // the view's pixel fields do not.
    const std::vector<std::pair<const char*, void (*)(TDocCurve&)>> changes = {
        {"name", [](TDocCurve& d) { d.Info.Name[0] ^= 1; }},
        {"unit", [](TDocCurve& d) { d.Info.YUnit[0] ^= 1; }},
        {"value", [](TDocCurve& d) { d.Values[100] += 0.5f; }},
        {"last value", [](TDocCurve& d) { d.Values.back() += 0.5f; }},
        {"record", [](TDocCurve& d) { d.Params.Speed ^= 1; }},
        {"identity", [](TDocCurve& d) { d.Identity = 8; }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        TDocCurve d = c;
        change(d);
        EXPECT_FALSE(saved.Saved(CurveKeyOf(d)));
        // The key of a live curve, made from its parts, is the document's.
        EXPECT_EQ(CurveKeyOf(d.Identity, d.Info, d.Values, &d.Params), CurveKeyOf(d));
    }
    TDocCurve moved = c;
    moved.Info.PlotLeft += 10;
    moved.Info.SplitPixel += 3;
    EXPECT_TRUE(saved.Saved(CurveKeyOf(moved)));
    // Changed and changed back: saved again.
    TDocCurve back = c;
    back.Values[100] = 0.0f;
    EXPECT_FALSE(saved.Saved(CurveKeyOf(back)));
    back.Values[100] = c.Values[100];
    EXPECT_TRUE(saved.Saved(CurveKeyOf(back)));
}

}  // namespace
