#include "archive/Archive.h"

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
#include <cstring>
#include <functional>

#include "archive/SearchGrid.h"
#include "text/GbkText.h"

namespace {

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
    return QByteArray(static_cast<const char*>(p), static_cast<qsizetype>(n));
}

QByteArray FloatBytes(const std::vector<float>& v)
{
    return BytesOf(v.data(), v.size() * sizeof(float));
}

// Floats from a column; false when its length is not what it must be.
bool FloatsOf(const QByteArray& b, size_t count, std::vector<float>& out)
{
    if (static_cast<size_t>(b.size()) != count * sizeof(float))
        return false;
    out.resize(count);
    if (count > 0)
        std::memcpy(out.data(), b.constData(), b.size());
    return true;
}

std::string DateText(const TScanDateTime& d)
{
    if (!ScanDateValid(d))
        return {};
    char s[48];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", d.Year, d.Month, d.Day, d.Hour, d.Minute,
                  d.Second);
    return s;
}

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

std::string Now()
{
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

// LIKE pattern for "contains", with the wildcards of the text taken as they are.
QString Contains(const std::string& text)
{
    QString t = Q(text).toLower();
    t.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
    return "%" + t + "%";
}

// The schema, step by step: step k brings version k-1 to k. The statements
// are the same for both servers but for the two type words.
struct TDialect {
    const char* Id;
    const char* Blob;
};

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
    return {};
}

}  // namespace

struct TArchive::TImpl {
    QString Connection;
    QSqlDatabase Db;
    bool Server = false;
    int Version = 0;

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
        return Server ? TDialect{"BIGSERIAL PRIMARY KEY", "BYTEA"} : TDialect{"INTEGER PRIMARY KEY", "BLOB"};
    }

    std::string Why(const QSqlError& e) const
    {
        std::string t = e.text().toStdString();
        return t.empty() ? std::string("未知错误") : t;
    }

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
        if (!Exec(Server ? "BEGIN" : "BEGIN IMMEDIATE", error))
            return false;
        if (work() && Exec("COMMIT", error))
            return true;
        std::string ignored;
        Exec("ROLLBACK", ignored);
        return false;
    }

    bool ReadVersion(int& version, std::string& error)
    {
        QSqlQuery q(Db);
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
        if (version > kArchiveSchemaVersion) {
            error = "谱库由较新版本的程序写入（版本 " + std::to_string(version) + "），本程序只认识版本 " +
                    std::to_string(kArchiveSchemaVersion) + " 以下；谱库未作任何改动";
            return false;
        }
        if (version == kArchiveSchemaVersion) {
            Version = version;
            return true;
        }
        return Transaction(error, [&] {
            // Another program may have brought the schema forward meanwhile:
            // read the version again under the lock.
            if (Server && !Exec("SELECT pg_advisory_xact_lock(735024)", error))
                return false;
            int now = 0;
            if (!ReadVersion(now, error))
                return false;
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
            Version = kArchiveSchemaVersion;
            return true;
        });
    }
};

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
        if (!url.isValid() || url.path().size() < 2) {
            error = "谱库地址不对：" + location + "（应为 postgresql://用户:密码@主机:端口/数据库）";
            return nullptr;
        }
        QUrlQuery query(url);
        QString host = url.host();
        if (query.hasQueryItem("host")) {
            host = query.queryItemValue("host", QUrl::FullyDecoded);
            query.removeAllQueryItems("host");
        }
        impl->Db.setHostName(host);
        if (url.port() > 0)
            impl->Db.setPort(url.port());
        impl->Db.setDatabaseName(url.path().mid(1));
        impl->Db.setUserName(url.userName(QUrl::FullyDecoded));
        impl->Db.setPassword(url.password(QUrl::FullyDecoded));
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
    if (!impl->Migrate(error))
        return nullptr;
    return std::unique_ptr<TArchive>(new TArchive(std::move(impl)));
}

bool TArchive::Add(const TDocCurve& curve, const TScanDateTime& date, const TArchiveSource& source,
                   int64_t& id, std::string& error)
{
    const int32_t n = std::clamp<int32_t>(curve.Info.PointCount, 0, curve.Count());
    std::vector<float> values(curve.Values.begin(), curve.Values.begin() + n);
    TCurveInfo info = curve.Info;
    info.PointCount = n;
    std::vector<float> grid;
    std::string why;
    const bool searchable = GridOfCurve(curve, grid, why);
    return F->Transaction(error, [&] {
        QSqlQuery q(F->Db);
        q.prepare(
            "INSERT INTO spectra (name, batch, note, scan_date, archived_at, mode, scan_mode, x_from, x_to, "
            "points,"
            " params, info, ordinates, source_file, source_sha256, instrument, data_folder, history)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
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
        for (const std::string& step : curve.History)
            history += (history.empty() ? "" : "\n") + step;
        q.addBindValue(Q(history));
        if (!F->Exec(q, error))
            return false;
        if (!q.next()) {
            error = "谱库没有给出新谱线的编号";
            return false;
        }
        id = q.value(0).toLongLong();
        if (!searchable)
            return true;
        QSqlQuery g(F->Db);
        g.prepare("INSERT INTO search_grid (spectrum_id, name, grid) VALUES (?, ?, ?)");
        g.addBindValue(qlonglong(id));
        g.addBindValue(Q(ArchivedName(curve, source)));
        g.addBindValue(FloatBytes(grid));
        return F->Exec(g, error);
    });
}

namespace {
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
    std::string sql = std::string("SELECT ") + kEntryColumns + " FROM spectra s";
    std::vector<QVariant> binds;
    std::vector<std::string> where;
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
        binds.push_back(Q(query.To.size() == 10 ? query.To + " 23:59:59" : query.To));
    }
    if (!query.From.empty() || !query.To.empty())
        where.push_back("s.scan_date <> ''");
    if (query.Mode >= 0) {
        where.push_back("s.mode = ?");
        binds.push_back(query.Mode);
    }
    for (size_t i = 0; i < where.size(); ++i)
        sql += (i == 0 ? " WHERE " : " AND ") + where[i];
    sql += " ORDER BY s.id LIMIT " + std::to_string(std::max(query.Limit, 0));
    QSqlQuery q(F->Db);
    q.prepare(Q(sql));
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!F->Exec(q, error))
        return false;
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
    for (size_t at = 0; !history.empty() && at <= history.size();) {
        const size_t end = std::min(history.find('\n', at), history.size());
        c.History.push_back(history.substr(at, end - at));
        at = end + 1;
    }
    if (c.Info.PointCount != entry.Points || c.Info.Capacity < c.Info.PointCount) {
        error = "谱库中编号为 " + std::to_string(id) + " 的谱线已损坏";
        return false;
    }
    curve = std::move(c);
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
    if (id != 0 || !create)
        return true;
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
    q.prepare("INSERT INTO library_members (library_id, spectrum_id) VALUES (?, ?) ON CONFLICT DO NOTHING");
    q.addBindValue(qlonglong(library));
    q.addBindValue(qlonglong(spectrum));
    return F->Exec(q, error);
}

bool TArchive::Libraries(std::vector<std::pair<std::string, int64_t>>& out, std::string& error)
{
    QSqlQuery q(F->Db);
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
    q.setForwardOnly(true);
    if (library.empty()) {
        q.prepare("SELECT g.spectrum_id, g.name, g.grid FROM search_grid g ORDER BY g.spectrum_id");
    } else {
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
    index = {};
    // Sized once: grown row by row, the grids (megabytes for thousands of
    // spectra) would be copied over and over. Counted before the rows are
    // read: a server connection streams a forward-only query and takes no
    // other one until it is done.
    {
        QSqlQuery count(F->Db);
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
    bool number = !idOrName.empty() &&
                  std::all_of(idOrName.begin(), idOrName.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number && idOrName.size() < 18) {
        q.prepare("SELECT id FROM spectra WHERE id = ?");
        q.addBindValue(qlonglong(std::stoll(idOrName)));
    } else {
        q.prepare("SELECT id FROM spectra WHERE name = ? ORDER BY id DESC LIMIT 1");
        q.addBindValue(Q(idOrName));
    }
    return F->FirstId(q, id, error);
}

bool TArchive::GridOf(int64_t id, std::vector<float>& grid, std::string& error)
{
    QSqlQuery q(F->Db);
    q.prepare("SELECT grid FROM search_grid WHERE spectrum_id = ?");
    q.addBindValue(qlonglong(id));
    if (!F->Exec(q, error))
        return false;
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
