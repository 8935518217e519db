#pragma once
// The archive: every spectrum the lab measured, saved or imported, with its
// measurement record, where it came from and its place on the common search
// grid; named libraries of reference spectra inside it.
//
// One schema, one code path, two servers: a SQLite file (the default, in the
// data folder; WAL, so that the window and zq735-cli on one machine share
// it) or a PostgreSQL database that several instruments and desks share
// (`postgresql://user:password@host:port/database`, or `?host=/socket/dir`).
// The schema carries its version; an older archive is brought forward when
// opened, and one written by a newer program is refused and left untouched.
//
// A TArchive belongs to the thread that opened it (a Qt SQL connection does).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/LibrarySearch.h"
#include "document/ScanDate.h"
#include "document/SpectrumDocument.h"

// Where a spectrum came from.
struct TArchiveSource {
    // The name to archive under instead of the curve's own (whose 20 bytes
    // cut an open-format file's title short); UTF-8, empty: the curve's.
    std::string Title;
    std::string File;    // the file's path as given, or empty for a scan
    std::string Sha256;  // of the file's bytes, hexadecimal; empty without a file
    std::string Instrument;
    std::string DataFolder;
};

// The name a curve is archived under: the source's title, else the curve's
// own name, else (a curve nobody named: a scan's is "未命名") its file's name
// without the extension.
std::string ArchivedName(const TDocCurve& curve, const TArchiveSource& source);

// What a listing shows of an archived spectrum (texts UTF-8).
struct TArchiveEntry {
    int64_t Id = 0;
    std::string Name;
    std::string Batch;
    std::string Note;
    std::string ScanDate;    // "YYYY-MM-DD HH:MM:SS", or empty when unknown
    std::string ArchivedAt;  // the same form, local time
    int Mode = 0;            // 0 %T, 1 Abs, 2 single beam
    int ScanMode = 0;
    double XFrom = 0, XTo = 0;
    int Points = 0;
    TArchiveSource Source;
};

// Metadata search; empty fields do not restrict.
struct TArchiveQuery {
    std::string Name;   // part of the name, any case
    std::string Batch;  // part of the batch number
    std::string Note;   // text in the note
    std::string From;   // scan date on or after: "YYYY-MM-DD[ HH:MM:SS]"
    std::string To;     // on or before (a bare date: to the end of that day)
    int Mode = -1;
    std::string Library;  // only members of this library
    int Limit = 1000;
};

// The newest schema this program writes.
inline constexpr int kArchiveSchemaVersion = 2;

class TArchive {
public:
    ~TArchive();
    TArchive(const TArchive&) = delete;
    TArchive& operator=(const TArchive&) = delete;

    // A file path (SQLite, created when missing) or a postgresql:// address.
    // Null with the reason when it cannot be opened or is not an archive of
    // a schema this program knows.
    static std::unique_ptr<TArchive> Open(const std::string& location, std::string& error);
    // "postgresql://…" or "postgres://…".
    static bool IsServerLocation(const std::string& location);
    // The default archive's file name in the data folder.
    static constexpr const char* DefaultFileName = "ZQ735谱库.sqlite";

    bool IsServer() const;
    int SchemaVersion() const;

    // Stores a curve; `id` is its number in the archive. The texts (name,
    // batch, note) are the curve's own; a spectrum that cannot be searched
    // (a time drive, an energy spectrum) is archived all the same.
    bool Add(const TDocCurve& curve, const TScanDateTime& date, const TArchiveSource& source, int64_t& id,
             std::string& error);
    bool List(const TArchiveQuery& query, std::vector<TArchiveEntry>& out, std::string& error);
    // The archived curve (no identity yet) with its date.
    bool Get(int64_t id, TDocCurve& curve, TScanDateTime& date, TArchiveEntry& entry, std::string& error);

    // Libraries: named collections of archived spectra.
    bool LibraryId(const std::string& name, bool create, int64_t& id, std::string& error);
    bool AddToLibrary(int64_t library, int64_t spectrum, std::string& error);
    bool Libraries(std::vector<std::pair<std::string, int64_t>>& namesAndCounts, std::string& error);

    // The search grids of a library (empty name: the whole archive).
    bool LoadIndex(const std::string& library, TSearchIndex& index, std::string& error);
    // The spectrum that an id or a name (the newest of that name) names;
    // 0 when there is none.
    bool Resolve(const std::string& idOrName, int64_t& id, std::string& error);
    bool GridOf(int64_t id, std::vector<float>& grid, std::string& error);

    // An identity test's outcome, kept beside the spectra it compared.
    struct TIdentityRecord {
        std::string SampleName;
        std::string SampleFile;
        int64_t Reference = 0;
        TSearchMeasure Measure = TSearchMeasure::Correlation;
        double Threshold = 95.0;
        double Quality = 0.0;
        bool Passed = false;
    };
    bool RecordIdentityTest(const TIdentityRecord& record, int64_t& id, std::string& error);

private:
    struct TImpl;
    explicit TArchive(std::unique_ptr<TImpl> impl);
    std::unique_ptr<TImpl> F;
};
