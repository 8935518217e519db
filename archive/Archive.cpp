/*
 * Stores spectra, libraries, search grids, identity tests, quantitation methods and results, users
 * and a hash-chained audit trail in one SQL database, either an SQLite file or a PostgreSQL server
 * chosen by the location's scheme. TArchive::Open builds the private TImpl that holds the Qt
 * connection, checks the file or URL, refuses a schema newer than this code and migrates older
 * ones step by step. Writes that touch several rows go through TImpl::Transaction. The user
 * methods always add an audit row in that same transaction through AppendInTransaction, and
 * spectra and quantitation writes add one when an audit user is set; each row is linked to the
 * previous row's hash. Reads map columns back by position into entries, curves, users and audit
 * rows, and CheckAudit walks the chain in order and rehashes each source file.
 */
#include "archive/Archive.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "archive/ArchiveFiles.h"
#include "archive/Passwords.h"
#include "archive/SearchGrid.h"
#include "text/GbkText.h"

namespace {

// Each open archive gets its own Qt connection name from this counter, because Qt keeps its
// connections in one process-wide table by name. The counter is atomic, so archives opened on
// different threads still get different names.
std::atomic<int> NextConnection{1};

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string S(const QVariant& v)
{
    return v.toString().toStdString();
}

QByteArray BytesOf(const void* p, size_t n)
{
    // A curve without points has no data pointer: a null QByteArray would be
    // bound as SQL NULL and refused by the NOT NULL columns, so it is an
    // empty value instead.
    if (n == 0)
        return QByteArray("", 0);
    return QByteArray(static_cast<const char*>(p), static_cast<qsizetype>(n));
}

// Stores the floats as their raw in-memory bytes, with no conversion of byte order; FloatsOf reads
// them back the same way.
QByteArray FloatBytes(const std::vector<float>& v)
{
    return BytesOf(v.data(), v.size() * sizeof(float));
}

// Floats from a column; false when its length is not what it must be.
bool FloatsOf(const QByteArray& b, size_t count, std::vector<float>& out)
{
    // The length must match exactly. For example, 1000 points need exactly 1000 * sizeof(float)
    // bytes, and any other size is refused with out left untouched.
    if (static_cast<size_t>(b.size()) != count * sizeof(float))
        return false;
    out.resize(count);
    if (count > 0)
        std::memcpy(out.data(), b.constData(), b.size());
    return true;
}

// An invalid date is stored as the empty string, which the NOT NULL scan_date column accepts and
// which List leaves out of date ranges. The fields are zero-padded so that text order equals time
// order, which the range comparisons in List rely on.
std::string DateText(const TScanDateTime& d)
{
    if (!ScanDateValid(d))
        return {};
    char s[48];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", d.Year, d.Month, d.Day, d.Hour, d.Minute,
                  d.Second);
    return s;
}

// The text is read back only when all six numbers are present and form a valid date; anything
// else, the empty string included, gives the default TScanDateTime.
TScanDateTime DateOfText(const std::string& t)
{
    TScanDateTime d;
    int y, mo, da, h, mi, se;
    if (std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &da, &h, &mi, &se) == 6) {
        d = {static_cast<int16_t>(y), static_cast<int16_t>(mo), static_cast<int16_t>(da),
             static_cast<int16_t>(h), static_cast<int16_t>(mi), static_cast<int16_t>(se)};
        if (!ScanDateValid(d))
            d = {};
    }
    return d;
}

// Gives local time for archived_at and the other stamps here; the audit trail and user rows use
// NowUtc instead.
std::string Now()
{
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

// LIKE pattern for "contains", with the wildcards of the text taken as they are.
QString Contains(const std::string& text)
{
    // The pattern is lowered here and matched against lower(column) in List, so the search ignores
    // case. Backslashes are doubled first so that the escapes added after them are not doubled
    // again: "50%_a" becomes "%50\%\_a%".
    QString t = Q(text).toLower();
    t.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
    return "%" + t + "%";
}

// The schema, step by step: step k brings version k-1 to k. The statements
// are the same for both servers but for the two type words.
struct TDialect {
    // Column type that makes the key assign itself on insert.
    const char* Id;
    // Column type for raw bytes.
    const char* Blob;
};

// Returns the statements of one step, built with the dialect's key and binary types. A version
// without a step gives an empty list, so Migrate then only records the version number.
std::vector<std::string> SchemaStep(int version, const TDialect& d)
{
    const std::string id = d.Id, blob = d.Blob;
    if (version == 1) {
        return {
            "CREATE TABLE spectra (id " + id +
                ", name TEXT NOT NULL, batch TEXT NOT NULL, note TEXT NOT NULL,"
                " scan_date TEXT NOT NULL, archived_at TEXT NOT NULL, mode INTEGER NOT NULL,"
                " scan_mode INTEGER NOT NULL, x_from DOUBLE PRECISION NOT NULL, x_to DOUBLE PRECISION NOT "
                "NULL,"
                " points INTEGER NOT NULL, params " +
                blob + " NOT NULL, info " + blob + " NOT NULL, ordinates " + blob +
                " NOT NULL, source_file TEXT NOT NULL, source_sha256 TEXT NOT NULL,"
                " instrument TEXT NOT NULL, data_folder TEXT NOT NULL)",
            "CREATE INDEX spectra_name ON spectra (name)",
            "CREATE INDEX spectra_date ON spectra (scan_date)",
            // Kept apart from the spectra, with the name a hit is shown by,
            // so that loading the index for a search reads this table alone
            // and none of the spectra's values around it.
            "CREATE TABLE search_grid (spectrum_id BIGINT PRIMARY KEY REFERENCES spectra (id),"
            " name TEXT NOT NULL, grid " +
                blob + " NOT NULL)",
            "CREATE TABLE libraries (id " + id + ", name TEXT NOT NULL UNIQUE)",
            "CREATE TABLE library_members (library_id BIGINT NOT NULL REFERENCES libraries (id),"
            " spectrum_id BIGINT NOT NULL REFERENCES spectra (id), PRIMARY KEY (library_id, spectrum_id))",
            "CREATE TABLE identity_tests (id " + id +
                ", tested_at TEXT NOT NULL, sample_name TEXT NOT NULL, sample_file TEXT NOT NULL,"
                " reference_id BIGINT NOT NULL REFERENCES spectra (id), measure TEXT NOT NULL,"
                " threshold DOUBLE PRECISION NOT NULL, quality DOUBLE PRECISION NOT NULL, passed INTEGER NOT "
                "NULL)",
        };
    }
    if (version == 2) {
        // The processing history of a spectrum, one step a line (UTF-8).
        return {"ALTER TABLE spectra ADD COLUMN history TEXT NOT NULL DEFAULT ''"};
    }
    if (version == 3) {
        // Users (the password only as its Argon2id hash) and the audit
        // trail. The sequence number is the key: two writers that both read
        // the same last row cannot both append after it.
        return {
            "CREATE TABLE users (name TEXT PRIMARY KEY, role TEXT NOT NULL, password_hash TEXT NOT NULL,"
            " failures INTEGER NOT NULL DEFAULT 0, locked INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT "
            "NULL)",
            "CREATE TABLE audit_trail (seq BIGINT PRIMARY KEY, user_name TEXT NOT NULL, at_utc TEXT NOT NULL,"
            " action TEXT NOT NULL, object_name TEXT NOT NULL, object_sha256 TEXT NOT NULL,"
            " old_value TEXT NOT NULL, new_value TEXT NOT NULL, reason TEXT NOT NULL,"
            " prev_hash TEXT NOT NULL, row_hash TEXT NOT NULL)",
            "CREATE INDEX audit_trail_user ON audit_trail (user_name)",
            "CREATE INDEX audit_trail_at ON audit_trail (at_utc)",
        };
    }
    if (version == 4) {
        // Quantitation methods as their file's text, once per content, and
        // the values they predicted (NULL where a sample gave none).
        return {
            "CREATE TABLE quant_methods (id " + id +
                ", name TEXT NOT NULL, saved_at TEXT NOT NULL, sha256 TEXT NOT NULL UNIQUE,"
                " method_text TEXT NOT NULL)",
            "CREATE TABLE quant_results (id " + id +
                ", method_id BIGINT NOT NULL REFERENCES quant_methods (id), predicted_at TEXT NOT NULL,"
                " sample TEXT NOT NULL, analyte TEXT NOT NULL, unit TEXT NOT NULL, value DOUBLE PRECISION,"
                " low DOUBLE PRECISION, high DOUBLE PRECISION, range_flag TEXT NOT NULL, error TEXT NOT "
                "NULL)",
            "CREATE INDEX quant_results_method ON quant_results (method_id)",
        };
    }
    return {};
}

// Gives ISO 8601 text in UTC, ending in 'Z', for audit times and user creation. AuditRows adds
// "T23:59:59Z" to a bare day so that it matches this form.
std::string NowUtc()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

}  // namespace

// Holds what an open archive needs: the Qt connection and its name, whether it talks to a server,
// the schema version reached, and the user that Add and the quantitation writes record audit rows
// for.
struct TArchive::TImpl {
    QString Connection;
    QSqlDatabase Db;
    bool Server = false;
    int Version = 0;
    // When this is empty, Add, AddQuantMethod and AddQuantResults write no audit row; the user
    // methods take their actor as an argument instead.
    std::string AuditUser;

    // The handle is replaced by an empty one before removeDatabase, because Qt removes a
    // connection cleanly only when no QSqlDatabase still refers to it. Db stays invalid when Open
    // failed before addDatabase, and then nothing is removed.
    ~TImpl()
    {
        if (Db.isValid()) {
            Db.close();
            Db = QSqlDatabase();
            QSqlDatabase::removeDatabase(Connection);
        }
    }

    TDialect Dialect() const
    {
        // SQLite's INTEGER PRIMARY KEY and PostgreSQL's BIGSERIAL both give new rows their id on
        // insert; BLOB and BYTEA hold the raw bytes.
        return Server ? TDialect{"BIGSERIAL PRIMARY KEY", "BYTEA"} : TDialect{"INTEGER PRIMARY KEY", "BLOB"};
    }

    // Some driver errors carry no text, so a fixed message stands in to keep the error from ever
    // being blank.
    std::string Why(const QSqlError& e) const
    {
        std::string t = e.text().toStdString();
        return t.empty() ? std::string("未知错误") : t;
    }

    // On failure the error text is replaced, never appended to.
    bool Exec(QSqlQuery& q, std::string& error)
    {
        if (q.exec())
            return true;
        error = "谱库操作失败：" + Why(q.lastError());
        return false;
    }

    // Runs a query for one id: the first row's, or 0 when there is none.
    bool FirstId(QSqlQuery& q, int64_t& id, std::string& error)
    {
        // Set first so that a failed query also leaves 0; callers read 0 as none found.
        id = 0;
        if (!Exec(q, error))
            return false;
        if (q.next())
            id = q.value(0).toLongLong();
        return true;
    }

    bool Exec(const std::string& sql, std::string& error)
    {
        QSqlQuery q(Db);
        if (q.exec(Q(sql)))
            return true;
        error = "谱库操作失败：" + Why(q.lastError());
        return false;
    }

    // One transaction around `work`, rolled back when it fails. The SQLite
    // form takes the write lock at once, so two programs never both read and
    // then both try to write.
    bool Transaction(std::string& error, const std::function<bool()>& work)
    {
        // BEGIN IMMEDIATE takes SQLite's write lock at the start. The server uses a plain BEGIN
        // and relies instead on the row and advisory locks taken by the work.
        if (!Exec(Server ? "BEGIN" : "BEGIN IMMEDIATE", error))
            return false;
        // A COMMIT that fails is rolled back too. The rollback writes its own error into a
        // throwaway string, so the caller sees the first failure, whether it came from the work or
        // from COMMIT.
        if (work() && Exec("COMMIT", error))
            return true;
        std::string ignored;
        Exec("ROLLBACK", ignored);
        return false;
    }

    // Appends one audit row; inside a transaction of the caller's. The
    // server form takes a lock of the transaction first, so that the last
    // row read is still the last one when the new row goes in; SQLite's
    // transactions here hold the write lock from their start.
    bool AppendInTransaction(const std::string& user, const TAuditEvent& e, int64_t& seq, std::string& error)
    {
        // Takes a PostgreSQL advisory lock of the transaction kind, which COMMIT or ROLLBACK
        // releases. Every append takes the same key, so appends from different programs run one
        // after another.
        if (Server && !Exec("SELECT pg_advisory_xact_lock(735025)", error))
            return false;
        QSqlQuery last(Db);
        last.prepare("SELECT seq, row_hash FROM audit_trail ORDER BY seq DESC LIMIT 1");
        if (!Exec(last, error))
            return false;
        TAuditRow row;
        // With an empty trail the first row is number 1 and links to the genesis value. Otherwise
        // the new row follows the highest seq and links to its hash: a last row with seq 41 gives
        // seq 42, whose PrevHash is row 41's Hash.
        row.Seq = 1;
        row.PrevHash = kAuditGenesis;
        if (last.next()) {
            row.Seq = last.value(0).toLongLong() + 1;
            row.PrevHash = S(last.value(1));
        }
        row.User = user;
        row.Time = NowUtc();
        row.Action = e.Action;
        row.ObjectName = e.ObjectName;
        row.ObjectSha256 = e.ObjectSha256;
        row.OldValue = e.OldValue;
        row.NewValue = e.NewValue;
        row.Reason = e.Reason;
        // The hash is taken only after every field is set, the time included, so that CheckAudit
        // can recompute it from the stored columns.
        row.Hash = AuditRowHash(row);
        QSqlQuery q(Db);
        q.prepare(
            "INSERT INTO audit_trail (seq, user_name, at_utc, action, object_name, object_sha256, old_value,"
            " new_value, reason, prev_hash, row_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        q.addBindValue(qlonglong(row.Seq));
        // The order of these fields must match the column list of the INSERT and the order in
        // which AuditRowOf reads them back.
        for (const std::string* f : {&row.User, &row.Time, &row.Action, &row.ObjectName, &row.ObjectSha256,
                                     &row.OldValue, &row.NewValue, &row.Reason, &row.PrevHash, &row.Hash})
            q.addBindValue(Q(*f));
        if (!Exec(q, error))
            return false;
        // seq is set only once the row is in; on failure the caller's value is left unchanged.
        seq = row.Seq;
        return true;
    }

    bool ReadVersion(int& version, std::string& error)
    {
        QSqlQuery q(Db);
        // Without a version table, a fresh database gives version 0. A database that already has a
        // spectra table is refused instead, rather than having the schema created over it.
        if (!Db.tables().contains("archive_schema")) {
            // A database with other tables and not ours is someone else's.
            const QStringList tables = Db.tables();
            if (std::any_of(tables.begin(), tables.end(), [](const QString& t) { return t == "spectra"; })) {
                error = "这不是本程序的谱库：缺少版本记录";
                return false;
            }
            version = 0;
            return true;
        }
        // When the table exists, a failed read or a missing row is an error rather than version 0,
        // so the steps are never run again on a filled database.
        if (!q.exec("SELECT version FROM archive_schema") || !q.next()) {
            error = "无法读出谱库的版本：" + Why(q.lastError());
            return false;
        }
        version = q.value(0).toInt();
        return true;
    }

    bool Migrate(std::string& error)
    {
        int version = 0;
        if (!ReadVersion(version, error))
            return false;
        // Checked before any transaction, so a newer archive is left exactly as it is.
        if (version > kArchiveSchemaVersion) {
            error = "谱库由较新版本的程序写入（版本 " + std::to_string(version) + "），本程序只认识版本 " +
                    std::to_string(kArchiveSchemaVersion) + " 以下；谱库未作任何改动";
            return false;
        }
        if (version == kArchiveSchemaVersion) {
            Version = version;
            return true;
        }
        // Everything from here runs in one transaction, so a failing step rolls back all the steps
        // and the version row, and the archive stays at its old version. Example: at version 2 the
        // loop runs steps 3 and 4, recording 3 and then 4.
        return Transaction(error, [&] {
            // Another program may have brought the schema forward meanwhile:
            // read the version again under the lock.
            if (Server && !Exec("SELECT pg_advisory_xact_lock(735024)", error))
                return false;
            int now = 0;
            if (!ReadVersion(now, error))
                return false;
            // A fresh database gets the version table, holding one row of 0, before step 1 runs,
            // so the UPDATE after each step always finds its row.
            if (now == 0 && !Exec("CREATE TABLE archive_schema (version INTEGER NOT NULL)", error))
                return false;
            if (now == 0 && !Exec("INSERT INTO archive_schema (version) VALUES (0)", error))
                return false;
            if (now > kArchiveSchemaVersion) {
                error = "谱库由较新版本的程序写入；谱库未作任何改动";
                return false;
            }
            for (int v = now + 1; v <= kArchiveSchemaVersion; ++v) {
                for (const std::string& sql : SchemaStep(v, Dialect()))
                    if (!Exec(sql, error))
                        return false;
                if (!Exec("UPDATE archive_schema SET version = " + std::to_string(v), error))
                    return false;
            }
            // Version is set only here, inside the work. If COMMIT then fails, Transaction returns
            // false and Open gives no archive.
            Version = kArchiveSchemaVersion;
            return true;
        });
    }
};

// The title given with the source wins. Next comes the curve's own GBK name, converted to UTF-8.
// When that is empty or the unnamed placeholder and there is a source file, the file's name up to
// its last dot is used: "data/run1.v2.spc" gives "run1.v2".
std::string ArchivedName(const TDocCurve& curve, const TArchiveSource& source)
{
    if (!source.Title.empty())
        return source.Title;
    std::string own = GbkFieldToUtf8(curve.Info.Name);
    if ((own.empty() || own == "未命名") && !source.File.empty())
        return QFileInfo(Q(source.File)).completeBaseName().toStdString();
    return own;
}

TArchive::TArchive(std::unique_ptr<TImpl> impl) : F(std::move(impl)) {}
TArchive::~TArchive() = default;

bool TArchive::IsServerLocation(const std::string& location)
{
    // Either URI scheme selects the server; anything else is taken as an SQLite file path.
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

bool TArchive::IsServer() const
{
    return F->Server;
}

int TArchive::SchemaVersion() const
{
    return F->Version;
}

std::unique_ptr<TArchive> TArchive::Open(const std::string& location, std::string& error)
{
    auto impl = std::make_unique<TImpl>();
    impl->Server = IsServerLocation(location);
    impl->Connection = QString("zq735-archive-%1").arg(NextConnection.fetch_add(1));
    const char* driver = impl->Server ? "QPSQL" : "QSQLITE";
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        error = impl->Server ? "缺少 Qt 的 PostgreSQL 驱动（Debian 软件包 libqt6sql6-psql）"
                             : "缺少 Qt 的 SQLite 驱动（Debian 软件包 libqt6sql6-sqlite）";
        return nullptr;
    }
    impl->Db = QSqlDatabase::addDatabase(driver, impl->Connection);
    if (impl->Server) {
        const QUrl url(Q(location));
        // The path must hold the slash and at least one more character, because the database name
        // is the path after its slash.
        if (!url.isValid() || url.path().size() < 2) {
            error = "谱库地址不对：" + location + "（应为 postgresql://用户:密码@主机:端口/数据库）";
            return nullptr;
        }
        QUrlQuery query(url);
        QString host = url.host();
        // A host query item overrides the URL's host. It is removed so that it is not also passed
        // on as a connect option.
        if (query.hasQueryItem("host")) {
            host = query.queryItemValue("host", QUrl::FullyDecoded);
            query.removeAllQueryItems("host");
        }
        impl->Db.setHostName(host);
        // QUrl gives -1 for a missing port, in which case the driver's default is kept.
        if (url.port() > 0)
            impl->Db.setPort(url.port());
        impl->Db.setDatabaseName(url.path().mid(1));
        impl->Db.setUserName(url.userName(QUrl::FullyDecoded));
        impl->Db.setPassword(url.password(QUrl::FullyDecoded));
        // connect_timeout=10 comes first, and the remaining query items follow as key=value
        // options joined by ';', the separator Qt's PostgreSQL driver reads.
        QStringList options;
        options << "connect_timeout=10";
        for (const auto& [k, v] : query.queryItems(QUrl::FullyDecoded))
            options << k + "=" + v;
        impl->Db.setConnectOptions(options.join(';'));
    } else {
        impl->Db.setDatabaseName(Q(location));
        // Another program writing at the same moment is waited for, not
        // taken for an error.
        impl->Db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=30000");
    }
    if (!impl->Db.open()) {
        error = "无法打开谱库 " + location + "：" + impl->Why(impl->Db.lastError());
        return nullptr;
    }
    if (!impl->Server) {
        // A file that is not SQLite fails here, before anything is written.
        QSqlQuery q(impl->Db);
        // Opening an SQLite file does not read it; this first query does, so a file of another
        // kind fails here with the driver's message.
        if (!q.exec("SELECT count(*) FROM sqlite_master")) {
            error = "不是谱库文件：" + location + "（" + impl->Why(q.lastError()) + "）";
            return nullptr;
        }
    }
    int version = 0;
    if (!impl->ReadVersion(version, error))
        return nullptr;
    if (version > kArchiveSchemaVersion) {
        error = "谱库由较新版本的程序写入（版本 " + std::to_string(version) + "），本程序只认识版本 " +
                std::to_string(kArchiveSchemaVersion) + " 以下；谱库未作任何改动";
        return nullptr;
    }
    // foreign_keys=ON must be set on every SQLite connection for the REFERENCES clauses to be
    // enforced; 1073741824 bytes is 1 GiB of mapping.
    if (!impl->Server) {
        QSqlQuery q(impl->Db);
        // The index of a search is read whole each time: mapped, its pages
        // are not copied through read calls one by one.
        if (!q.exec("PRAGMA journal_mode=WAL") || !q.exec("PRAGMA foreign_keys=ON") ||
            !q.exec("PRAGMA mmap_size=1073741824")) {
            error = "无法打开谱库 " + location + "：" + impl->Why(q.lastError());
            return nullptr;
        }
    }
    // Migrate reads the version again and brings it up to date; Open hands out an archive only
    // after that succeeded.
    if (!impl->Migrate(error))
        return nullptr;
    return std::unique_ptr<TArchive>(new TArchive(std::move(impl)));
}

bool TArchive::Add(const TDocCurve& curve, const TScanDateTime& date, const TArchiveSource& source,
                   int64_t& id, std::string& error)
{
    // The point count is clamped to what the curve holds: a PointCount of 1200 with 1000 values
    // stores 1000, and a negative count stores none. The stored info carries the clamped count, so
    // Get's check of PointCount against the points column holds.
    const int32_t n = std::clamp<int32_t>(curve.Info.PointCount, 0, curve.Count());
    std::vector<float> values(curve.Values.begin(), curve.Values.begin() + n);
    TCurveInfo info = curve.Info;
    info.PointCount = n;
    std::vector<float> grid;
    std::string why;
    // Computed before the transaction. A curve that gives no grid is still archived, only without
    // a search_grid row, so searches never find it.
    const bool searchable = GridOfCurve(curve, grid, why);
    // The spectrum, its audit row and its grid go in together or not at all.
    return F->Transaction(error, [&] {
        QSqlQuery q(F->Db);
        q.prepare(
            "INSERT INTO spectra (name, batch, note, scan_date, archived_at, mode, scan_mode, x_from, x_to, "
            "points,"
            " params, info, ordinates, source_file, source_sha256, instrument, data_folder, history)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
        // The bind order must follow the column list above, with history as the last value.
        q.addBindValue(Q(ArchivedName(curve, source)));
        q.addBindValue(Q(GbkFieldToUtf8(curve.Params.BatchNo)));
        q.addBindValue(Q(GbkFieldToUtf8(curve.Params.Note)));
        q.addBindValue(Q(DateText(date)));
        q.addBindValue(Q(Now()));
        q.addBindValue(int(curve.Params.Mode));
        q.addBindValue(int(curve.Params.ScanMode));
        q.addBindValue(double(curve.Info.XDataFrom));
        q.addBindValue(double(curve.Info.XDataTo));
        q.addBindValue(n);
        q.addBindValue(BytesOf(&curve.Params, sizeof curve.Params));
        q.addBindValue(BytesOf(&info, sizeof info));
        q.addBindValue(FloatBytes(values));
        q.addBindValue(Q(source.File));
        q.addBindValue(Q(source.Sha256));
        q.addBindValue(Q(source.Instrument));
        q.addBindValue(Q(source.DataFolder));
        std::string history;
        // The steps are joined with newlines, which is the form Get splits them back from.
        for (const std::string& step : curve.History)
            history += (history.empty() ? "" : "\n") + step;
        q.addBindValue(Q(history));
        if (!F->Exec(q, error))
            return false;
        // RETURNING id hands back the new key as a result row on both kinds of database.
        if (!q.next()) {
            error = "谱库没有给出新谱线的编号";
            return false;
        }
        id = q.value(0).toLongLong();
        if (!F->AuditUser.empty()) {
            TAuditEvent e;
            e.Action = "spectrum.archive";
            e.ObjectName = "#" + std::to_string(id) + " " + ArchivedName(curve, source);
            // The file's hash where there is a file; a scan is known by its values.
            e.ObjectSha256 = source.Sha256.empty()
                                 ? QCryptographicHash::hash(FloatBytes(values), QCryptographicHash::Sha256)
                                       .toHex()
                                       .toStdString()
                                 : source.Sha256;
            e.NewValue = source.File;
            int64_t seq = 0;
            if (!F->AppendInTransaction(F->AuditUser, e, seq, error))
                return false;
        }
        if (!searchable)
            return true;
        QSqlQuery g(F->Db);
        g.prepare("INSERT INTO search_grid (spectrum_id, name, grid) VALUES (?, ?, ?)");
        g.addBindValue(qlonglong(id));
        // The name is copied into the grid row so that LoadIndex can show hits without reading
        // spectra.
        g.addBindValue(Q(ArchivedName(curve, source)));
        g.addBindValue(FloatBytes(grid));
        return F->Exec(g, error);
    });
}

namespace {
// Positions 0 to 14 here are the indices EntryOf reads; Get appends its own columns from 15 on.
const char* kEntryColumns =
    "s.id, s.name, s.batch, s.note, s.scan_date, s.archived_at, s.mode, s.scan_mode, s.x_from, s.x_to,"
    " s.points, s.source_file, s.source_sha256, s.instrument, s.data_folder";

TArchiveEntry EntryOf(const QSqlQuery& q)
{
    TArchiveEntry e;
    e.Id = q.value(0).toLongLong();
    e.Name = S(q.value(1));
    e.Batch = S(q.value(2));
    e.Note = S(q.value(3));
    e.ScanDate = S(q.value(4));
    e.ArchivedAt = S(q.value(5));
    e.Mode = q.value(6).toInt();
    e.ScanMode = q.value(7).toInt();
    e.XFrom = q.value(8).toDouble();
    e.XTo = q.value(9).toDouble();
    e.Points = q.value(10).toInt();
    e.Source.File = S(q.value(11));
    e.Source.Sha256 = S(q.value(12));
    e.Source.Instrument = S(q.value(13));
    e.Source.DataFolder = S(q.value(14));
    return e;
}
}  // namespace

bool TArchive::List(const TArchiveQuery& query, std::vector<TArchiveEntry>& out, std::string& error)
{
    // The query is built from fixed text and placeholders only. Every caller's value goes in
    // through the bind list, in the same order as the conditions.
    std::string sql = std::string("SELECT ") + kEntryColumns + " FROM spectra s";
    std::vector<QVariant> binds;
    std::vector<std::string> where;
    // A library filter joins through the members table, so only spectra in the library of exactly
    // that name are listed.
    if (!query.Library.empty()) {
        sql += " JOIN library_members m ON m.spectrum_id = s.id JOIN libraries l ON l.id = m.library_id";
        where.push_back("l.name = ?");
        binds.push_back(Q(query.Library));
    }
    const auto like = [&](const char* column, const std::string& text) {
        if (text.empty())
            return;
        where.push_back(std::string("lower(") + column + ") LIKE ? ESCAPE '\\'");
        binds.push_back(Contains(text));
    };
    like("s.name", query.Name);
    like("s.batch", query.Batch);
    like("s.note", query.Note);
    if (!query.From.empty()) {
        where.push_back("s.scan_date >= ?");
        binds.push_back(Q(query.From));
    }
    if (!query.To.empty()) {
        // A bare date reaches to the end of that day.
        where.push_back("s.scan_date <= ?");
        // Example: a 10-character "YYYY-MM-DD" becomes "YYYY-MM-DD 23:59:59", while longer text is
        // used as it is.
        binds.push_back(Q(query.To.size() == 10 ? query.To + " 23:59:59" : query.To));
    }
    // Spectra without a scan date are stored as '', which sorts before every date and so would
    // pass a bound that has only To. They are therefore excluded whenever any bound is given.
    if (!query.From.empty() || !query.To.empty())
        where.push_back("s.scan_date <> ''");
    if (query.Mode >= 0) {
        where.push_back("s.mode = ?");
        binds.push_back(query.Mode);
    }
    for (size_t i = 0; i < where.size(); ++i)
        sql += (i == 0 ? " WHERE " : " AND ") + where[i];
    // A negative limit is taken as 0, which lists nothing.
    sql += " ORDER BY s.id LIMIT " + std::to_string(std::max(query.Limit, 0));
    QSqlQuery q(F->Db);
    q.prepare(Q(sql));
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!F->Exec(q, error))
        return false;
    // out is cleared only after the query ran, so a failed query leaves it as it was.
    out.clear();
    while (q.next())
        out.push_back(EntryOf(q));
    return true;
}

bool TArchive::Get(int64_t id, TDocCurve& curve, TScanDateTime& date, TArchiveEntry& entry,
                   std::string& error)
{
    QSqlQuery q(F->Db);
    q.prepare(Q(std::string("SELECT ") + kEntryColumns +
                ", s.params, s.info, s.ordinates, s.history FROM spectra s WHERE s.id = ?"));
    q.addBindValue(qlonglong(id));
    if (!F->Exec(q, error))
        return false;
    if (!q.next()) {
        error = "谱库中没有编号为 " + std::to_string(id) + " 的谱线";
        return false;
    }
    entry = EntryOf(q);
    // Columns 15 to 18 follow the entry's columns. The raw parameter and info bytes must have
    // exactly the struct sizes, and the ordinates exactly Points floats; anything else is reported
    // as damage.
    const QByteArray params = q.value(15).toByteArray(), info = q.value(16).toByteArray();
    TDocCurve c;
    if (params.size() != sizeof c.Params || info.size() != sizeof c.Info ||
        !FloatsOf(q.value(17).toByteArray(), static_cast<size_t>(std::max(entry.Points, 0)), c.Values)) {
        error = "谱库中编号为 " + std::to_string(id) + " 的谱线已损坏";
        return false;
    }
    std::memcpy(&c.Params, params.constData(), sizeof c.Params);
    std::memcpy(&c.Info, info.constData(), sizeof c.Info);
    const std::string history = S(q.value(18));
    // Splits on every newline and keeps empty steps: "a\n\nb" gives "a", "", "b", and a trailing
    // newline gives a last empty step. An empty text gives no steps at all.
    for (size_t at = 0; !history.empty() && at <= history.size();) {
        const size_t end = std::min(history.find('\n', at), history.size());
        c.History.push_back(history.substr(at, end - at));
        at = end + 1;
    }
    // The count inside the stored info must equal the points column and fit within the stored
    // capacity.
    if (c.Info.PointCount != entry.Points || c.Info.Capacity < c.Info.PointCount) {
        error = "谱库中编号为 " + std::to_string(id) + " 的谱线已损坏";
        return false;
    }
    // curve and date are written only after every check passed; entry has already been filled by
    // then.
    curve = std::move(c);
    // A scan date that is empty or unreadable gives the default date.
    date = DateOfText(entry.ScanDate);
    return true;
}

bool TArchive::LibraryId(const std::string& name, bool create, int64_t& id, std::string& error)
{
    id = 0;
    const auto find = [&] {
        QSqlQuery q(F->Db);
        q.prepare("SELECT id FROM libraries WHERE name = ?");
        q.addBindValue(Q(name));
        return F->FirstId(q, id, error);
    };
    if (!find())
        return false;
    // An existing library is returned whatever create says. Without create, a missing library
    // gives id 0 and success.
    if (id != 0 || !create)
        return true;
    // Checked only when creating, so looking up an empty name simply finds nothing.
    if (name.empty()) {
        error = "谱库名称不能为空";
        return false;
    }
    // Two programs creating the same library: the second one's insert does
    // nothing and the lookup finds the first one's.
    QSqlQuery q(F->Db);
    q.prepare("INSERT INTO libraries (name) VALUES (?) ON CONFLICT (name) DO NOTHING");
    q.addBindValue(Q(name));
    return F->Exec(q, error) && find();
}

bool TArchive::AddToLibrary(int64_t library, int64_t spectrum, std::string& error)
{
    QSqlQuery q(F->Db);
    // Adding a spectrum that is already in the library changes nothing and still succeeds; ids
    // that do not exist are refused by the REFERENCES constraints.
    q.prepare("INSERT INTO library_members (library_id, spectrum_id) VALUES (?, ?) ON CONFLICT DO NOTHING");
    q.addBindValue(qlonglong(library));
    q.addBindValue(qlonglong(spectrum));
    return F->Exec(q, error);
}

bool TArchive::Libraries(std::vector<std::pair<std::string, int64_t>>& out, std::string& error)
{
    QSqlQuery q(F->Db);
    // The LEFT JOIN keeps libraries without members, which count 0.
    q.prepare(
        "SELECT l.name, count(m.spectrum_id) FROM libraries l LEFT JOIN library_members m"
        " ON m.library_id = l.id GROUP BY l.id, l.name ORDER BY l.name");
    if (!F->Exec(q, error))
        return false;
    out.clear();
    while (q.next())
        out.emplace_back(S(q.value(0)), q.value(1).toLongLong());
    return true;
}

bool TArchive::LoadIndex(const std::string& library, TSearchIndex& index, std::string& error)
{
    int64_t libraryId = 0;
    QSqlQuery q(F->Db);
    // Forward-only lets the driver hand over rows as they come instead of keeping all of them for
    // scrolling back.
    q.setForwardOnly(true);
    if (library.empty()) {
        q.prepare("SELECT g.spectrum_id, g.name, g.grid FROM search_grid g ORDER BY g.spectrum_id");
    } else {
        // Looked up without creating. An unknown library name is an error here, unlike in
        // LibraryId.
        if (!LibraryId(library, false, libraryId, error))
            return false;
        if (libraryId == 0) {
            error = "谱库中没有名为 " + library + " 的标准谱库";
            return false;
        }
        q.prepare(
            "SELECT g.spectrum_id, g.name, g.grid FROM search_grid g JOIN library_members m"
            " ON m.spectrum_id = g.spectrum_id WHERE m.library_id = ? ORDER BY g.spectrum_id");
        q.addBindValue(qlonglong(libraryId));
    }
    // Cleared even when the count below fails; in that case Reserve is skipped and the index
    // simply grows as rows are added.
    index = {};
    // Sized once: grown row by row, the grids (megabytes for thousands of
    // spectra) would be copied over and over. Counted before the rows are
    // read: a server connection streams a forward-only query and takes no
    // other one until it is done.
    {
        QSqlQuery count(F->Db);
        // libraryId is a number read from the database, so building it into the text adds no
        // caller's input. A failed count is ignored because it only sizes the index.
        if (count.exec(library.empty() ? "SELECT count(*) FROM search_grid"
                                       : "SELECT count(*) FROM library_members WHERE library_id = " +
                                             QString::number(libraryId)) &&
            count.next())
            index.Reserve(static_cast<size_t>(std::max<qlonglong>(count.value(0).toLongLong(), 0)));
    }
    if (!F->Exec(q, error))
        return false;
    while (q.next()) {
        // A grid of the wrong length is damage; it is left out of the search
        // rather than read past its end.
        const QByteArray grid = q.value(2).toByteArray();
        if (grid.size() != static_cast<qsizetype>(kGridPoints * sizeof(float)))
            continue;
        index.Add(q.value(0).toLongLong(), S(q.value(1)), reinterpret_cast<const float*>(grid.constData()));
    }
    // A failure while rows stream in ends next() just as the last row would, and lastError tells
    // the two apart.
    if (q.lastError().isValid()) {
        error = "谱库操作失败：" + F->Why(q.lastError());
        return false;
    }
    return true;
}

bool TArchive::Resolve(const std::string& idOrName, int64_t& id, std::string& error)
{
    id = 0;
    QSqlQuery q(F->Db);
    // Example: "42" and "0042" are both read as id 42. "Sample 42" is looked up as a name, and so
    // is any digit string of 18 or more characters, which keeps stoll from overflowing.
    bool number = !idOrName.empty() &&
                  std::all_of(idOrName.begin(), idOrName.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number && idOrName.size() < 18) {
        q.prepare("SELECT id FROM spectra WHERE id = ?");
        q.addBindValue(qlonglong(std::stoll(idOrName)));
    } else {
        // Several spectra may share a name; the newest one, with the highest id, is taken.
        q.prepare("SELECT id FROM spectra WHERE name = ? ORDER BY id DESC LIMIT 1");
        q.addBindValue(Q(idOrName));
    }
    // No match counts as success with id 0.
    return F->FirstId(q, id, error);
}

bool TArchive::GridOf(int64_t id, std::vector<float>& grid, std::string& error)
{
    QSqlQuery q(F->Db);
    q.prepare("SELECT grid FROM search_grid WHERE spectrum_id = ?");
    q.addBindValue(qlonglong(id));
    if (!F->Exec(q, error))
        return false;
    // A spectrum archived without a grid, or with a grid of the wrong length, cannot be used as a
    // search query.
    if (!q.next() || !FloatsOf(q.value(0).toByteArray(), kGridPoints, grid)) {
        error = "谱库中编号为 " + std::to_string(id) + " 的谱线不能用于检索";
        return false;
    }
    return true;
}

bool TArchive::RecordIdentityTest(const TIdentityRecord& r, int64_t& id, std::string& error)
{
    QSqlQuery q(F->Db);
    q.prepare(
        "INSERT INTO identity_tests (tested_at, sample_name, sample_file, reference_id, measure, threshold,"
        " quality, passed) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
    // Uses local time like archived_at. The measure is stored as its word, and id is left
    // unchanged if no row comes back.
    q.addBindValue(Q(Now()));
    q.addBindValue(Q(r.SampleName));
    q.addBindValue(Q(r.SampleFile));
    q.addBindValue(qlonglong(r.Reference));
    q.addBindValue(QString(SearchMeasureWord(r.Measure)));
    q.addBindValue(r.Threshold);
    q.addBindValue(r.Quality);
    q.addBindValue(r.Passed ? 1 : 0);
    if (!F->Exec(q, error))
        return false;
    if (q.next())
        id = q.value(0).toLongLong();
    return true;
}

// --- Quantitation methods and results ----------------------------------------------------------

namespace {

// Non-finite values go in as SQL NULL. DoubleOrNaN reads NULL back as NaN, so an infinity that
// goes in comes back as NaN.
QVariant NullableDouble(double v)
{
    return std::isfinite(v) ? QVariant(v) : QVariant();
}

double DoubleOrNaN(const QVariant& v)
{
    return v.isNull() ? std::numeric_limits<double>::quiet_NaN() : v.toDouble();
}

// Gives the hex SHA-256 of the text's bytes; quant_methods keeps one row per such hash.
std::string Sha256Text(const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

}  // namespace

bool TArchive::AddQuantMethod(const std::string& name, const std::string& text, int64_t& id,
                              std::string& error)
{
    // The same text gives the same hash, so saving an identical method again returns the first id,
    // and the new name is not stored.
    const std::string sha = Sha256Text(text);
    const auto find = [&](bool& found) {
        QSqlQuery q(F->Db);
        q.prepare("SELECT id FROM quant_methods WHERE sha256 = ?");
        q.addBindValue(Q(sha));
        if (!F->Exec(q, error))
            return false;
        found = q.next();
        if (found)
            id = q.value(0).toLongLong();
        return true;
    };
    bool found = false;
    if (!find(found))
        return false;
    if (found)
        return true;
    std::string insertError;
    // Uses its own error string so that the lookup below can write into error while the insert's
    // message is still the one the caller gets.
    const bool inserted = F->Transaction(insertError, [&] {
        QSqlQuery q(F->Db);
        q.prepare(
            "INSERT INTO quant_methods (name, saved_at, sha256, method_text) VALUES (?, ?, ?, ?) RETURNING "
            "id");
        q.addBindValue(Q(name));
        q.addBindValue(Q(Now()));
        q.addBindValue(Q(sha));
        q.addBindValue(Q(text));
        if (!F->Exec(q, insertError) || !q.next())
            return false;
        id = q.value(0).toLongLong();
        if (F->AuditUser.empty())
            return true;
        TAuditEvent e;
        e.Action = "quant.method";
        e.ObjectName = "#" + std::to_string(id) + " " + name;
        e.ObjectSha256 = sha;
        int64_t seq = 0;
        return F->AppendInTransaction(F->AuditUser, e, seq, insertError);
    });
    // After a failed insert, the lookup runs again. If a row with the same hash now exists, for
    // example one written by another program between the first lookup and the insert, it is
    // returned as success.
    if (inserted)
        return true;
    // Another program may have kept the same text in the meantime.
    if (find(found) && found)
        return true;
    error = insertError;
    return false;
}

bool TArchive::QuantMethods(std::vector<TArchivedMethod>& out, std::string& error)
{
    out.clear();
    QSqlQuery q(F->Db);
    q.prepare(
        "SELECT m.id, m.name, m.saved_at, m.sha256, (SELECT COUNT(*) FROM quant_results r WHERE r.method_id "
        "= "
        "m.id) FROM quant_methods m ORDER BY m.id");
    if (!F->Exec(q, error))
        return false;
    while (q.next())
        out.push_back(
            {q.value(0).toLongLong(), S(q.value(1)), S(q.value(2)), S(q.value(3)), q.value(4).toLongLong()});
    return true;
}

bool TArchive::QuantMethodText(int64_t id, std::string& name, std::string& text, std::string& error)
{
    QSqlQuery q(F->Db);
    q.prepare("SELECT name, method_text FROM quant_methods WHERE id = ?");
    q.addBindValue(qlonglong(id));
    if (!F->Exec(q, error))
        return false;
    if (!q.next()) {
        error = "谱库中没有编号为 " + std::to_string(id) + " 的定量方法";
        return false;
    }
    name = S(q.value(0));
    text = S(q.value(1));
    return true;
}

bool TArchive::AddQuantResults(int64_t method, const std::vector<TArchivedResult>& results,
                               std::string& error)
{
    // All the results of one call, together with their audit rows, are written together or not at
    // all.
    return F->Transaction(error, [&] {
        for (const TArchivedResult& r : results) {
            QSqlQuery q(F->Db);
            q.prepare(
                "INSERT INTO quant_results (method_id, predicted_at, sample, analyte, unit, value, low, high,"
                " range_flag, error) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
            q.addBindValue(qlonglong(method));
            q.addBindValue(Q(Now()));
            q.addBindValue(Q(r.Sample));
            q.addBindValue(Q(r.Analyte));
            q.addBindValue(Q(r.Unit));
            q.addBindValue(NullableDouble(r.Value));
            q.addBindValue(NullableDouble(r.Low));
            q.addBindValue(NullableDouble(r.High));
            q.addBindValue(Q(r.Range));
            q.addBindValue(Q(r.Error));
            if (!F->Exec(q, error) || !q.next())
                return false;
            if (F->AuditUser.empty())
                continue;
            TAuditEvent e;
            e.Action = "quant.result";
            // The new row's id, read from RETURNING, names the audit object.
            e.ObjectName = "#" + q.value(0).toString().toStdString() + " " + r.Sample + " " + r.Analyte;
            // A result with an error text records that text; otherwise it records the value
            // formatted by std::to_string, followed by the unit.
            e.NewValue = r.Error.empty() ? std::to_string(r.Value) + " " + r.Unit : r.Error;
            int64_t seq = 0;
            if (!F->AppendInTransaction(F->AuditUser, e, seq, error))
                return false;
        }
        return true;
    });
}

bool TArchive::QuantResults(int64_t method, std::vector<TArchivedResult>& out, std::string& error)
{
    out.clear();
    QSqlQuery q(F->Db);
    // Method 0 selects the results of every method.
    q.prepare(Q(
        std::string("SELECT id, method_id, predicted_at, sample, analyte, unit, value, low, high, range_flag,"
                    " error FROM quant_results") +
        (method != 0 ? " WHERE method_id = ?" : "") + " ORDER BY id"));
    if (method != 0)
        q.addBindValue(qlonglong(method));
    if (!F->Exec(q, error))
        return false;
    while (q.next()) {
        TArchivedResult r;
        r.Id = q.value(0).toLongLong();
        r.Method = q.value(1).toLongLong();
        r.PredictedAt = S(q.value(2));
        r.Sample = S(q.value(3));
        r.Analyte = S(q.value(4));
        r.Unit = S(q.value(5));
        r.Value = DoubleOrNaN(q.value(6));
        r.Low = DoubleOrNaN(q.value(7));
        r.High = DoubleOrNaN(q.value(8));
        r.Range = S(q.value(9));
        r.Error = S(q.value(10));
        out.push_back(std::move(r));
    }
    return true;
}

// --- Users and the audit trail ---------------------------------------------------------------

const char* RoleWord(TRole role)
{
    // Analyst, and any value not listed, gives "analyst".
    switch (role) {
        case TRole::Reviewer:
            return "reviewer";
        case TRole::Administrator:
            return "administrator";
        case TRole::Analyst:
            break;
    }
    return "analyst";
}

// Gives the display name for each role, with the same fallback to the analyst name as RoleWord.
const char* RoleName(TRole role)
{
    switch (role) {
        case TRole::Reviewer:
            return "审核员";
        case TRole::Administrator:
            return "管理员";
        case TRole::Analyst:
            break;
    }
    return "分析员";
}

// Accepts either the stored word or the display name of a role; anything else leaves role
// unchanged and returns false.
bool RoleOfText(const std::string& text, TRole& role)
{
    for (TRole r : {TRole::Analyst, TRole::Reviewer, TRole::Administrator}) {
        if (text == RoleWord(r) || text == RoleName(r)) {
            role = r;
            return true;
        }
    }
    return false;
}

namespace {

bool UserNameAcceptable(const std::string& name, std::string& error)
{
    const QString n = Q(name);
    // QString's size counts UTF-16 units, so 64 bounds those rather than letters. Whitespace
    // anywhere and control characters are refused.
    bool ok = !n.isEmpty() && n.size() <= 64 && n.trimmed() == n;
    for (const QChar c : n)
        ok = ok && !c.isSpace() && c.category() != QChar::Other_Control;
    if (!ok)
        error = "用户名不对：应为 1 到 64 个字符，不含空白和控制字符";
    return ok;
}

// Same order as AuditRowOf's fields and as the INSERT in AppendInTransaction.
const char* kAuditColumns =
    "seq, user_name, at_utc, action, object_name, object_sha256, old_value, new_value, reason, prev_hash,"
    " row_hash";

TAuditRow AuditRowOf(const QSqlQuery& q)
{
    TAuditRow r;
    r.Seq = q.value(0).toLongLong();
    std::string* fields[] = {&r.User,     &r.Time,     &r.Action, &r.ObjectName, &r.ObjectSha256,
                             &r.OldValue, &r.NewValue, &r.Reason, &r.PrevHash,   &r.Hash};
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = S(q.value(static_cast<int>(i) + 1));
    return r;
}

}  // namespace

// An empty name turns off the audit rows of spectrum and quantitation writes.
void TArchive::SetAuditUser(const std::string& user)
{
    F->AuditUser = user;
}

bool TArchive::AddUser(const std::string& actor, const std::string& name, TRole role,
                       const std::string& password, const std::string& reason, std::string& error)
{
    // Both checks run before hashing, so a refused name or password costs no hash.
    if (!UserNameAcceptable(name, error) || !PasswordAcceptable(password, error))
        return false;
    // Hashed before the transaction: the archive is not held while the
    // deliberately slow hash runs.
    std::string hash;
    if (!HashPassword(password, hash)) {
        error = "无法计算密码的散列（内存不足）";
        return false;
    }
    // A name that is already taken gives its own message before the insert; the name column is
    // also the table's primary key.
    return F->Transaction(error, [&] {
        QSqlQuery find(F->Db);
        find.prepare("SELECT name FROM users WHERE name = ?");
        find.addBindValue(Q(name));
        if (!F->Exec(find, error))
            return false;
        if (find.next()) {
            error = "用户 " + name + " 已存在";
            return false;
        }
        QSqlQuery q(F->Db);
        q.prepare("INSERT INTO users (name, role, password_hash, created_at) VALUES (?, ?, ?, ?)");
        q.addBindValue(Q(name));
        q.addBindValue(QString(RoleWord(role)));
        q.addBindValue(Q(hash));
        q.addBindValue(Q(NowUtc()));
        if (!F->Exec(q, error))
            return false;
        int64_t seq = 0;
        // The event fields, in order, are action, object, hash, old value, new value and reason;
        // the new user's role is the new value.
        return F->AppendInTransaction(actor, {"user.create", name, "", "", RoleWord(role), reason}, seq,
                                      error);
    });
}

namespace {
// The user's row, read inside a transaction and held until its end: on the
// server the row is locked (SQLite's transactions here hold the whole file),
// so that two failed logins at once both count. `found` false: no such user.
bool ReadUser(QSqlDatabase& db, bool server, const std::string& name, TUser& user, std::string* hash,
              bool& found, std::string& error)
{
    QSqlQuery q(db);
    q.prepare(QString("SELECT role, failures, locked, created_at, password_hash FROM users WHERE name = ?") +
              (server ? " FOR UPDATE" : ""));
    q.addBindValue(Q(name));
    found = false;
    if (!q.exec()) {
        error = "谱库操作失败：" + q.lastError().text().toStdString();
        return false;
    }
    // No row is still success, with found false, so that each caller chooses its own message.
    if (!q.next())
        return true;
    found = true;
    user.Name = name;
    // An unknown role word is damage; it gets the least rights.
    if (!RoleOfText(S(q.value(0)), user.Role))
        user.Role = TRole::Analyst;
    user.Failures = q.value(1).toInt();
    user.Locked = q.value(2).toInt() != 0;
    user.CreatedAt = S(q.value(3));
    // The hash is read out only when asked for; the role and unlock changes pass null.
    if (hash)
        *hash = S(q.value(4));
    return true;
}
}  // namespace

bool TArchive::SetUserRole(const std::string& actor, const std::string& name, TRole role,
                           const std::string& reason, std::string& error)
{
    return F->Transaction(error, [&] {
        TUser user;
        bool found = false;
        if (!ReadUser(F->Db, F->Server, name, user, nullptr, found, error))
            return false;
        if (!found) {
            error = "没有用户 " + name;
            return false;
        }
        // Setting the role the user already has commits nothing and writes no audit row.
        if (user.Role == role)
            return true;
        QSqlQuery q(F->Db);
        q.prepare("UPDATE users SET role = ? WHERE name = ?");
        q.addBindValue(QString(RoleWord(role)));
        q.addBindValue(Q(name));
        int64_t seq = 0;
        return F->Exec(q, error) &&
               F->AppendInTransaction(
                   actor, {"user.role", name, "", RoleWord(user.Role), RoleWord(role), reason}, seq, error);
    });
}

bool TArchive::UnlockUser(const std::string& actor, const std::string& name, const std::string& reason,
                          std::string& error)
{
    return F->Transaction(error, [&] {
        TUser user;
        bool found = false;
        if (!ReadUser(F->Db, F->Server, name, user, nullptr, found, error))
            return false;
        if (!found) {
            error = "没有用户 " + name;
            return false;
        }
        QSqlQuery q(F->Db);
        q.prepare("UPDATE users SET failures = 0, locked = 0 WHERE name = ?");
        q.addBindValue(Q(name));
        // The before-state records both the lock and the failure count in the audit row, even when
        // the user was not locked.
        const std::string before = std::string(user.Locked ? "已锁定" : "未锁定") + "，连续失败 " +
                                   std::to_string(user.Failures) + " 次";
        int64_t seq = 0;
        return F->Exec(q, error) &&
               F->AppendInTransaction(actor, {"user.unlock", name, "", before, "未锁定", reason}, seq, error);
    });
}

bool TArchive::Users(std::vector<TUser>& out, std::string& error)
{
    QSqlQuery q(F->Db);
    q.prepare("SELECT name, role, failures, locked, created_at FROM users ORDER BY name");
    if (!F->Exec(q, error))
        return false;
    out.clear();
    while (q.next()) {
        TUser u;
        u.Name = S(q.value(0));
        if (!RoleOfText(S(q.value(1)), u.Role))
            u.Role = TRole::Analyst;
        u.Failures = q.value(2).toInt();
        u.Locked = q.value(3).toInt() != 0;
        u.CreatedAt = S(q.value(4));
        out.push_back(std::move(u));
    }
    return true;
}

bool TArchive::Login(const std::string& name, const std::string& password, int lockoutAfter,
                     TLoginResult& result, std::string& error)
{
    // A limit below 1 is raised to 1, so the first wrong password then locks the account. Example
    // with 3: the first two wrong passwords give WrongPassword with failures 1 and 2, and the
    // third reaches 3 and gives Locked.
    const int limit = std::max(lockoutAfter, 1);
    // One transaction from the read of the failures to their update: two
    // programs failing at once both count.
    return F->Transaction(error, [&] {
        TUser user;
        std::string hash;
        bool found = false;
        if (!ReadUser(F->Db, F->Server, name, user, &hash, found, error))
            return false;
        // The event starts as a failed login, and the success branch changes its action. Rows are
        // written under the name that was tried, even for an unknown user.
        TAuditEvent e{"login.failed", name, "", "", "", ""};
        int64_t seq = 0;
        if (!found) {
            result = TLoginResult::UnknownUser;
            e.NewValue = "无此用户";
            return F->AppendInTransaction(name, e, seq, error);
        }
        // A locked user is refused before the password is checked, and the refusal does not add to
        // the failures.
        if (user.Locked) {
            result = TLoginResult::Locked;
            e.NewValue = "已锁定，被拒绝";
            return F->AppendInTransaction(name, e, seq, error);
        }
        QSqlQuery q(F->Db);
        // A correct password clears the count of failures.
        if (PasswordMatches(hash, password)) {
            result = TLoginResult::Ok;
            q.prepare("UPDATE users SET failures = 0 WHERE name = ?");
            q.addBindValue(Q(name));
            e.Action = "login";
            e.NewValue = RoleWord(user.Role);
            return F->Exec(q, error) && F->AppendInTransaction(name, e, seq, error);
        }
        const int failures = user.Failures + 1;
        const bool lock = failures >= limit;
        // result is set before the writes; when they fail, the call returns false with nothing
        // stored.
        result = lock ? TLoginResult::Locked : TLoginResult::WrongPassword;
        q.prepare("UPDATE users SET failures = ?, locked = ? WHERE name = ?");
        q.addBindValue(failures);
        q.addBindValue(lock ? 1 : 0);
        q.addBindValue(Q(name));
        e.NewValue = "密码错误，连续第 " + std::to_string(failures) + " 次" + (lock ? "，已锁定" : "");
        return F->Exec(q, error) && F->AppendInTransaction(name, e, seq, error);
    });
}

bool TArchive::AppendAudit(const std::string& user, const TAuditEvent& event, int64_t& seq,
                           std::string& error)
{
    // An audit row must name an action; this check runs before any transaction.
    if (event.Action.empty()) {
        error = "审计记录缺少操作名称";
        return false;
    }
    return F->Transaction(error, [&] { return F->AppendInTransaction(user, event, seq, error); });
}

bool TArchive::AuditRows(const TAuditQuery& query, std::vector<TAuditRow>& out, std::string& error)
{
    std::string sql = std::string("SELECT ") + kAuditColumns + " FROM audit_trail";
    std::vector<std::string> where;
    std::vector<QVariant> binds;
    const auto add = [&](const char* condition, const std::string& value) {
        where.push_back(condition);
        binds.push_back(Q(value));
    };
    if (!query.User.empty())
        add("user_name = ?", query.User);
    if (!query.Action.empty())
        add("action = ?", query.Action);
    if (!query.From.empty())
        add("at_utc >= ?", query.From);
    if (!query.To.empty())
        add("at_utc <= ?", query.To.size() == 10 ? query.To + "T23:59:59Z" : query.To);
    for (size_t i = 0; i < where.size(); ++i)
        sql += (i == 0 ? " WHERE " : " AND ") + where[i];
    sql += " ORDER BY seq";
    QSqlQuery q(F->Db);
    q.setForwardOnly(true);
    q.prepare(Q(sql));
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!F->Exec(q, error))
        return false;
    out.clear();
    while (q.next())
        out.push_back(AuditRowOf(q));
    if (q.lastError().isValid()) {
        error = "谱库操作失败：" + F->Why(q.lastError());
        return false;
    }
    return true;
}

bool TArchive::CheckAudit(TAuditCheck& check, std::string& error)
{
    // Reset first so that the counts start from zero on every call.
    check = {};
    {
        QSqlQuery q(F->Db);
        q.setForwardOnly(true);
        q.prepare(Q(std::string("SELECT ") + kAuditColumns + " FROM audit_trail ORDER BY seq"));
        if (!F->Exec(q, error))
            return false;
        // Rows are checked one at a time as they come: the trail is never
        // held whole, however long it grows.
        int64_t expected = 1;
        std::string previous = kAuditGenesis;
        while (q.next()) {
            const TAuditRow row = AuditRowOf(q);
            ++check.Rows;
            // Only the first fault is reported; later rows are still counted and followed.
            // Example: rows 1, 2 and 4 give BadRow 3.
            if (check.BadRow == 0) {
                if (row.Seq != expected) {
                    check.BadRow = expected;
                    check.RowProblem = "缺少第 " + std::to_string(expected) + " 行（其后是第 " +
                                       std::to_string(row.Seq) + " 行）：行被删除";
                } else if (row.PrevHash != previous) {
                    check.BadRow = row.Seq;
                    check.RowProblem = "与前一行的散列不相连：行被删除、插入或调换了次序";
                } else if (AuditRowHash(row) != row.Hash) {
                    check.BadRow = row.Seq;
                    check.RowProblem = "内容与本行散列不符：行的字段被改动";
                }
            }
            // The chain follows what is stored, not what was expected, so one missing row does not
            // turn every later row into a fault as well.
            previous = row.Hash;
            expected = row.Seq + 1;
        }
        if (q.lastError().isValid()) {
            error = "谱库操作失败：" + F->Why(q.lastError());
            return false;
        }
    }
    // The files the archived spectra came from, each once.
    std::vector<std::pair<std::string, std::string>> files;
    {
        QSqlQuery q(F->Db);
        // Spectra with no file or no hash are skipped. Each distinct pair of path and hash is
        // checked once, so a path archived with two different hashes appears twice.
        q.prepare(
            "SELECT DISTINCT source_file, source_sha256 FROM spectra WHERE source_file <> '' AND "
            "source_sha256 "
            "<> '' ORDER BY source_file");
        if (!F->Exec(q, error))
            return false;
        while (q.next())
            files.emplace_back(S(q.value(0)), S(q.value(1)));
    }
    for (const auto& [path, sha] : files) {
        ++check.Files;
        const QFileInfo info(Q(path));
        std::string now, why;
        // The tests run in order and give only the first failure for each file: missing, not a
        // regular file, unreadable, then a different hash.
        if (!info.exists())
            check.BadFiles.emplace_back(path, "文件已不存在");
        else if (!info.isFile())
            check.BadFiles.emplace_back(path, "不是普通文件");
        else if (!Sha256OfFile(path, now, why))
            check.BadFiles.emplace_back(path, "无法读取");
        else if (now != sha)
            check.BadFiles.emplace_back(path, "内容已改变：归档时 SHA-256 为 " + sha + "，现为 " + now);
    }
    return true;
}
