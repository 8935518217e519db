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

#include "archive/AuditChain.h"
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
inline constexpr int kArchiveSchemaVersion = 4;

// What a user of the archive may do is given by the role.
enum class TRole { Analyst, Reviewer, Administrator };
// "analyst", "reviewer", "administrator": the words stored and typed.
const char* RoleWord(TRole role);
// 分析员, 审核员, 管理员
const char* RoleName(TRole role);
// The word or the Chinese name.
bool RoleOfText(const std::string& text, TRole& role);

struct TUser {
    std::string Name;
    TRole Role = TRole::Analyst;
    int Failures = 0;  // consecutive failed logins
    bool Locked = false;
    std::string CreatedAt;  // UTC, ISO 8601
};

enum class TLoginResult { Ok, WrongPassword, Locked, UnknownUser };

// One event for the audit trail; the archive adds the number, the user, the
// time and the hashes.
struct TAuditEvent {
    std::string Action;
    std::string ObjectName;
    std::string ObjectSha256;
    std::string OldValue;
    std::string NewValue;
    std::string Reason;
};

// Audit trail search; empty fields do not restrict.
struct TAuditQuery {
    std::string User;    // exactly this user
    std::string Action;  // exactly this action
    std::string From;    // on or after: "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SSZ" (UTC)
    std::string To;      // on or before (a bare date: to the end of that day)
};

// What a check of the archive found.
struct TAuditCheck {
    int64_t Rows = 0;   // audit rows read
    int64_t Files = 0;  // source files compared
    // The first row that does not match (0: the chain is whole) and which
    // check it failed.
    int64_t BadRow = 0;
    std::string RowProblem;
    // Every archived spectrum whose source file no longer matches: the file
    // and what is wrong with it.
    std::vector<std::pair<std::string, std::string>> BadFiles;
    bool Intact() const { return BadRow == 0 && BadFiles.empty(); }
};

// How many failed logins in a row lock a user.
inline constexpr int kDefaultLockoutAfter = 5;

// A quantitation method as the archive keeps it: its file's text, once per
// content (the same text archived again is the same method).
struct TArchivedMethod {
    int64_t Id = 0;
    std::string Name;
    std::string SavedAt;
    std::string Sha256;  // of the text
    int64_t Results = 0;
};

// One value a method predicted; Value, Low and High are NaN where the sample
// gave none (Error says why).
struct TArchivedResult {
    int64_t Id = 0;
    int64_t Method = 0;
    std::string PredictedAt;
    std::string Sample;  // its file or curve
    std::string Analyte;
    std::string Unit;
    double Value = 0;
    double Low = 0;
    double High = 0;
    std::string Range;  // "inside", "below", "above"; empty with an error
    std::string Error;
};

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

    // --- Quantitation methods and their results ----------------------------------
    // In 受控模式 each method kept and each result is a row of the audit trail.
    // Keeps the method's file text; the same text again gives the id it has.
    bool AddQuantMethod(const std::string& name, const std::string& text, int64_t& id, std::string& error);
    bool QuantMethods(std::vector<TArchivedMethod>& out, std::string& error);
    bool QuantMethodText(int64_t id, std::string& name, std::string& text, std::string& error);
    // Appends one method's results in one transaction.
    bool AddQuantResults(int64_t method, const std::vector<TArchivedResult>& results, std::string& error);
    // The results of one method (0: of every method), oldest first.
    bool QuantResults(int64_t method, std::vector<TArchivedResult>& out, std::string& error);

    // --- Users and the audit trail --------------------------------------------------
    // Every change of a user and every login is recorded in the audit trail.
    // `actor` is who does it: a logged-in user, or the system account of the
    // program's process where nobody has logged in.

    // Spectra archived from now on are recorded in the audit trail under
    // `user` (受控模式); empty, the default: they are not.
    void SetAuditUser(const std::string& user);

    bool AddUser(const std::string& actor, const std::string& name, TRole role, const std::string& password,
                 const std::string& reason, std::string& error);
    bool SetUserRole(const std::string& actor, const std::string& name, TRole role, const std::string& reason,
                     std::string& error);
    // Clears the failures and the lock.
    bool UnlockUser(const std::string& actor, const std::string& name, const std::string& reason,
                    std::string& error);
    bool Users(std::vector<TUser>& out, std::string& error);
    // Checks a password; `lockoutAfter` failures in a row lock the user,
    // and a locked user is refused even with the right password. False only
    // when the archive cannot be read or written; the outcome is `result`.
    bool Login(const std::string& name, const std::string& password, int lockoutAfter, TLoginResult& result,
               std::string& error);

    // Appends a row to the audit trail, in a transaction of its own; `seq`
    // is its number. For any action of any part of the program.
    bool AppendAudit(const std::string& user, const TAuditEvent& event, int64_t& seq, std::string& error);
    bool AuditRows(const TAuditQuery& query, std::vector<TAuditRow>& out, std::string& error);
    // Walks the whole audit trail and every archived spectrum whose source
    // file is recorded. False only when the archive cannot be read.
    bool CheckAudit(TAuditCheck& check, std::string& error);

private:
    struct TImpl;
    explicit TArchive(std::unique_ptr<TImpl> impl);
    std::unique_ptr<TImpl> F;
};
