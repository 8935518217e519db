// The archive on both servers: what goes in comes out, the metadata search,
// libraries, the schema's version, and what is not an archive.

#include "archive/Archive.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>
#include <cstring>
#include <fstream>

#include "archive/ArchiveFiles.h"
#include "archive/ArchiveSearch.h"
#include "tests/archive/ArchiveBackends.h"
#include "text/GbkText.h"

// The query table below names only the fields each case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// A %T scan 4000 -> 400 cm-1 at 2 cm-1 with bands at the given places.
TDocCurve Scan(const char* name, std::initializer_list<double> bands, const char* batch = "")
{
    // Builds a synthetic transmittance spectrum. Absorbance a is 0.02 plus a Gaussian of height
    // 0.8 and width 10 for each band, stored as %T = 10^(2 - a); e.g. far from any band a = 0.02
    // gives about 95.5, and at a band centre a = 0.82 gives about 15.1.
    TDocCurve c;
    c.Params.Mode = 0;
    SetGbkField(c.Params.BatchNo, batch);
    SetGbkField(c.Params.Note, "薄膜 on KBr");
    SetGbkField(c.Info.Name, name);
    // The Info range and counts are filled before the loop because AbscissaAt derives each point's
    // wavenumber from them.
    c.Info.XDataFrom = 4000, c.Info.XDataTo = 400, c.Info.SplitX = 2000;
    c.Info.Seg1Count = 1001, c.Info.Seg2Count = 1001, c.Info.Capacity = 2001, c.Info.PointCount = 2001;
    for (int i = 0; i < 2001; ++i) {
        const double x = c.AbscissaAt(i);
        double a = 0.02;
        for (double b : bands)
            a += 0.8 * std::exp(-0.5 * std::pow((x - b) / 10.0, 2));
        c.Values.push_back(static_cast<float>(std::pow(10.0, 2.0 - a)));
    }
    return c;
}

// A fixed scan time shared by most entries, so the date-range queries below have known answers.
const TScanDateTime May3{2026, 5, 3, 10, 0, 0};

std::unique_ptr<TArchive> Open(const std::string& location)
{
    // Uses EXPECT rather than ASSERT so it can return the pointer; callers assert it is non-null
    // before use.
    std::string error;
    auto a = TArchive::Open(location, error);
    EXPECT_TRUE(a) << error;
    return a;
}

QByteArray Sha(const QString& path)
{
    // Hashes the whole file to prove that a refused Open left it byte for byte as it was; the
    // result of open is not checked here.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

using ArchiveStore = TArchiveBackendTest;

TEST_P(ArchiveStore, WhatGoesInComesOutAndIsFoundByItsMetadata)
{
    auto a = Open(Location);
    ASSERT_TRUE(a);
    // A new archive is created at the current schema version.
    EXPECT_EQ(a->SchemaVersion(), kArchiveSchemaVersion);
    int64_t ps = 0, other = 0, drive = 0;
    std::string error;
    TArchiveSource src;
    src.File = "/data/ps.ir", src.Sha256 = "ab", src.Instrument = "sim", src.DataFolder = "/data";
    const TDocCurve psCurve = Scan("聚苯乙烯", {3026, 1601, 1493, 757, 698}, "B-2026-17");
    ASSERT_TRUE(a->Add(psCurve, May3, src, ps, error)) << error;
    ASSERT_TRUE(
        a->Add(Scan("quartz", {1080, 798, 779}), TScanDateTime{2026, 6, 1, 9, 0, 0}, {}, other, error));
    TDocCurve timeDrive = Scan("drive", {});
    timeDrive.Params.ScanMode = 2;
    // A time-drive scan with no date; it still appears in the unfiltered list and in the note
    // search.
    ASSERT_TRUE(a->Add(timeDrive, {}, {}, drive, error)) << error;  // kept, though never searched
    // Ids rise in the order the spectra were added.
    EXPECT_TRUE(ps > 0 && other > ps && drive > other);

    TDocCurve back;
    TScanDateTime date;
    TArchiveEntry e;
    ASSERT_TRUE(a->Get(ps, back, date, e, error)) << error;
    // Params and Info must round-trip byte for byte, compared as raw memory.
    EXPECT_EQ(std::memcmp(&back.Params, &psCurve.Params, sizeof back.Params), 0);
    EXPECT_EQ(std::memcmp(&back.Info, &psCurve.Info, sizeof back.Info), 0);
    EXPECT_EQ(back.Values, psCurve.Values);
    EXPECT_EQ(LongDateOf(date), "2026/05/03 10:00:00");
    EXPECT_EQ(e.Name, "聚苯乙烯");
    EXPECT_EQ(e.Batch, "B-2026-17");
    EXPECT_EQ(e.Source.File, "/data/ps.ir");
    EXPECT_EQ(e.Source.Instrument, "sim");
    // The id one past the last does not exist, and the error text names the id that was asked for.
    EXPECT_FALSE(a->Get(drive + 1, back, date, e, error));
    EXPECT_NE(error.find(std::to_string(drive + 1)), std::string::npos);

    // Expected ids are in ascending order. Name, batch and note match a case-insensitive
    // substring, and a percent sign is matched literally. A date range includes both ends. Mode 1
    // matches nothing because every scan here has Mode 0.
    struct {
        TArchiveQuery Query;
        std::vector<int64_t> Ids;
    } const cases[] = {
        {{}, {ps, other, drive}},
        {{.Name = "QUARTZ"}, {other}},
        {{.Name = "苯乙"}, {ps}},
        {{.Batch = "2026-1"}, {ps}},
        {{.Note = "kbr"}, {ps, other, drive}},
        {{.Name = "%"}, {}},  // a wildcard is a character like any other
        {{.From = "2026-05-03", .To = "2026-05-03"}, {ps}},
        {{.From = "2026-05-04"}, {other}},
        {{.To = "2026-12-31"}, {ps, other}},  // a spectrum without date is in no range
        {{.Mode = 1}, {}},
    };
    for (const auto& c : cases) {
        std::vector<TArchiveEntry> found;
        ASSERT_TRUE(a->List(c.Query, found, error)) << error;
        std::vector<int64_t> ids;
        for (const auto& f : found)
            ids.push_back(f.Id);
        EXPECT_EQ(ids, c.Ids) << c.Query.Name << c.Query.Batch << c.Query.From << c.Query.To;
    }
}

TEST_P(ArchiveStore, LibrariesHoldWhatTheSearchGoesThrough)
{
    auto a = Open(Location);
    ASSERT_TRUE(a);
    std::string error;
    int64_t lib = 0, again = 0, ps = 0, quartz = 0, loose = 0;
    // With create set, a second call for the same name returns the existing library's id.
    ASSERT_TRUE(a->LibraryId("矿物", true, lib, error)) << error;
    ASSERT_TRUE(a->LibraryId("矿物", true, again, error)) << error;
    EXPECT_EQ(again, lib);
    ASSERT_TRUE(a->Add(Scan("polystyrene", {3026, 1601, 1493, 757, 698}), May3, {}, ps, error));
    ASSERT_TRUE(a->Add(Scan("quartz", {1080, 798, 779}), May3, {}, quartz, error));
    ASSERT_TRUE(a->Add(Scan("loose", {1700}), May3, {}, loose, error));
    ASSERT_TRUE(a->AddToLibrary(lib, ps, error) && a->AddToLibrary(lib, quartz, error));
    // Adding a member already in the library succeeds and leaves the count at two, as Libraries
    // shows below.
    ASSERT_TRUE(a->AddToLibrary(lib, ps, error)) << "a second time changes nothing";

    TSearchOutcome out;
    TSearchRequest r;
    r.Library = "矿物";
    // Restricted to the library, only its two members are compared; the sample has exactly
    // quartz's bands, so its quality is close to 100.
    ASSERT_TRUE(SearchArchive(*a, Scan("sample", {1080, 798, 779}), r, out, error)) << error;
    EXPECT_EQ(out.Searched, 2u);
    ASSERT_FALSE(out.Hits.empty());
    EXPECT_EQ(out.Hits[0].Id, quartz);
    EXPECT_GT(out.Hits[0].Quality, 99.9);
    r.Library.clear();
    // With no library named, every archived spectrum is searched, three here, and the single 1700
    // band picks the loose entry.
    ASSERT_TRUE(SearchArchive(*a, Scan("sample", {1700}), r, out, error));
    EXPECT_EQ(out.Searched, 3u);
    EXPECT_EQ(out.Hits[0].Id, loose);
    r.Library = "none such";
    // An unknown library name fails the search and is quoted in the error.
    EXPECT_FALSE(SearchArchive(*a, Scan("sample", {1700}), r, out, error));
    EXPECT_NE(error.find("none such"), std::string::npos);

    std::vector<std::pair<std::string, int64_t>> libs;
    ASSERT_TRUE(a->Libraries(libs, error));
    ASSERT_EQ(libs.size(), 1u);
    // Each library comes paired with its member count.
    EXPECT_EQ(libs[0], std::make_pair(std::string("矿物"), int64_t{2}));

    // The identity test is a result either way, and is kept.
    TIdentityOutcome pass, fail;
    const TDocCurve sample = Scan("sample", {3026, 1601, 1493, 757, 698});
    // The sample is the polystyrene scan, so with correlation and threshold 95 it passes against
    // ps and fails against quartz; both calls still return true.
    ASSERT_TRUE(IdentityTest(*a, sample, "s", "s.ir", ps, TSearchMeasure::Correlation, 95, pass, error))
        << error;
    ASSERT_TRUE(IdentityTest(*a, sample, "s", "s.ir", quartz, TSearchMeasure::Correlation, 95, fail, error));
    EXPECT_TRUE(pass.Passed);
    EXPECT_FALSE(fail.Passed);
    EXPECT_EQ(pass.ReferenceName, "polystyrene");
    // Each identity test is stored as a record with a rising id, so the later, failing test has
    // the higher one.
    EXPECT_GT(fail.RecordId, pass.RecordId);
}

TEST_P(ArchiveStore, AFirstVersionArchiveIsBroughtForwardAndTheHistoryTravels)
{
    int64_t old = 0;
    std::string error;
    {
        auto a = Open(Location);
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->Add(Scan("old", {1601}), May3, {}, old, error)) << error;
    }
    // As the first program left it: no history column, version 1.
    ASSERT_TRUE(RawSql(
        Location, GetParam(),
        {"ALTER TABLE spectra DROP COLUMN history", "DROP TABLE audit_trail", "DROP TABLE users",
         "DROP TABLE quant_results", "DROP TABLE quant_methods", "UPDATE archive_schema SET version = 1"}));
    // Opening a version 1 archive migrates it in place to the current schema.
    auto a = Open(Location);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->SchemaVersion(), kArchiveSchemaVersion);
    TDocCurve back;
    TScanDateTime date;
    TArchiveEntry e;
    ASSERT_TRUE(a->Get(old, back, date, e, error)) << error;
    // A spectrum stored before the history column existed reads back with an empty history.
    EXPECT_TRUE(back.History.empty());

    TDocCurve processed = Scan("processed", {1601});
    processed.History = {"baseline rubber", "sg 9 2 1", "subtract 水汽.ir --auto 1700-1500"};
    int64_t id = 0;
    ASSERT_TRUE(a->Add(processed, May3, {}, id, error)) << error;
    ASSERT_TRUE(a->Get(id, back, date, e, error)) << error;
    // History entries round-trip in order, non-ASCII text included.
    EXPECT_EQ(back.History, processed.History);
}

TEST_P(ArchiveStore, ANewerSchemaIsRefusedAndLeftAlone)
{
    {
        auto a = Open(Location);
        ASSERT_TRUE(a);
    }
    // What a later program would have left: a higher version.
    ASSERT_TRUE(RawSql(Location, GetParam(), {"UPDATE archive_schema SET version = 99"}));
    // Only the SQLite file can be hashed; for PostgreSQL the before value stays empty and is never
    // compared.
    const QByteArray before = GetParam() == TBackend::Sqlite ? Sha(QString::fromStdString(Location)) : "";
    std::string error;
    EXPECT_FALSE(TArchive::Open(Location, error));
    // The error must carry both its fixed message and the version number that was found.
    EXPECT_NE(error.find("较新版本"), std::string::npos) << error;
    EXPECT_NE(error.find("99"), std::string::npos) << error;
    if (GetParam() == TBackend::Sqlite) {
        // Refusing a newer schema writes nothing to the file.
        EXPECT_EQ(Sha(QString::fromStdString(Location)), before);
    }
}

TEST_P(ArchiveStore, ALostServerIsAnErrorNotAHang)
{
    if (GetParam() != TBackend::Postgres)
        GTEST_SKIP() << "a file does not go away under its reader";
    auto a = Open(Location);
    ASSERT_TRUE(a);
    std::string error;
    int64_t id = 0;
    ASSERT_TRUE(a->Add(Scan("polystyrene", {3026, 1601}), May3, {}, id, error)) << error;
    // The server ends this program's session, as a restart or an operator would.
    const std::string db = QUrl(QString::fromStdString(Location)).path().mid(1).toStdString();
    // Ends every other session on this test's database; the pg_backend_pid condition spares the
    // admin connection running the statement.
    ASSERT_TRUE(PgAdmin(
        QString::fromStdString("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                               db + "' AND pid <> pg_backend_pid()")));
    TSearchOutcome out;
    // The archive's own connection is now dead, so the search must return false with its error
    // text rather than block.
    EXPECT_FALSE(SearchArchive(*a, Scan("s", {3026, 1601}), {}, out, error));
    EXPECT_NE(error.find("谱库操作失败"), std::string::npos) << error;
    // A new connection works again.
    auto again = Open(Location);
    ASSERT_TRUE(again);
    EXPECT_TRUE(SearchArchive(*again, Scan("s", {3026, 1601}), {}, out, error)) << error;
}

ZQ735_ARCHIVE_BACKENDS(ArchiveStore);

TEST(ArchiveFile, WhatIsNoArchiveIsRefusedUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/not.sqlite";
    {
        std::ofstream f(path.toStdString(), std::ios::binary);
        // 4096 bytes of text are not an SQLite database; Open must refuse the file and leave it
        // unchanged.
        f << std::string(4096, 'x');
    }
    const QByteArray before = Sha(path);
    std::string error;
    EXPECT_FALSE(TArchive::Open(path.toStdString(), error));
    EXPECT_NE(error.find("不是谱库文件"), std::string::npos) << error;
    EXPECT_EQ(Sha(path), before);

    // Somebody else's SQLite database with a table of the same name.
    const QString other = dir.path() + "/other.sqlite";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
        db.setDatabaseName(other);
        ASSERT_TRUE(db.open());
        // A valid SQLite database with a spectra table that TArchive did not create is refused
        // with a different message.
        ASSERT_TRUE(QSqlQuery(db).exec("CREATE TABLE spectra (x INTEGER)"));
        db.close();
    }
    QSqlDatabase::removeDatabase("other");
    EXPECT_FALSE(TArchive::Open(other.toStdString(), error));
    EXPECT_NE(error.find("不是本程序的谱库"), std::string::npos) << error;

    // A PostgreSQL location without a host or a database fails, and the error repeats the
    // location.
    EXPECT_FALSE(TArchive::Open("postgresql://nobody@/", error));
    EXPECT_NE(error.find("postgresql://"), std::string::npos) << error;
}

TEST(ArchiveFile, AFolderImportSkipsWhatItCannotReadAndKeepsTheRest)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    const std::string data = std::string(ZQ735_TEST_DATA) + "/formats/";
    for (const char* f : {"polystyrene.ir", "compound.jdx", "absorbance_cr.jdx"})
        std::filesystem::copy_file(data + f, d + "/" + f);
    // A JCAMP-DX file cut short, with an upper-case extension: ArchivableFiles lists it but
    // ArchiveFile refuses it.
    std::ofstream(d + "/broken.JDX") << "##TITLE= cut\n##JCAMP-DX= 4.24\n##XYDATA= (X++(Y..Y))\n1 2";
    std::ofstream(d + "/readme.txt") << "not taken";
    std::vector<std::string> files;
    std::string error;
    // The .txt file is left out; broken.JDX comes second, after absorbance_cr.jdx in name order.
    ASSERT_TRUE(ArchivableFiles(d, files, error));
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[1], d + "/broken.JDX");

    auto a = Open(d + "/a.sqlite");
    int64_t lib = 0;
    ASSERT_TRUE(a->LibraryId("ref", true, lib, error));
    int ok = 0, refused = 0;
    for (const std::string& f : files) {
        std::vector<TArchivedSpectrum> added;
        // One file may yield several spectra, so the count uses added.size(); a refused file
        // leaves its error text set.
        if (ArchiveFile(*a, f, {}, lib, added, error)) {
            ok += static_cast<int>(added.size());
        } else {
            ++refused;
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_EQ(refused, 1);
    std::vector<TArchiveEntry> entries;
    TArchiveQuery q;
    q.Library = "ref";
    // Every added spectrum went into the library, so listing the library returns exactly the added
    // count.
    ASSERT_TRUE(a->List(q, entries, error));
    EXPECT_EQ(static_cast<int>(entries.size()), ok);
    ASSERT_FALSE(entries.empty());
    // The source keeps a 64-character SHA-256 digest and the file's absolute path.
    EXPECT_EQ(entries[0].Source.Sha256.size(), 64u);
    EXPECT_EQ(entries[0].Source.File.front(), '/');
}
