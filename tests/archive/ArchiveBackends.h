#pragma once
// The archive suites run once per server: SQLite always, PostgreSQL when
// ZQ735_TEST_PG names a live server (postgresql://USER@/postgres?host=DIR&
// port=N, as scripts/test.sh starts one). Each test gets an archive of its
// own: a new file, or a new database dropped afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <string>
#include <vector>

enum class TBackend { Sqlite, Postgres };

inline std::string BackendName(const testing::TestParamInfo<TBackend>& p)
{
    return p.param == TBackend::Sqlite ? "SQLite" : "PostgreSQL";
}

// Runs one statement on the server's maintenance database.
inline bool PgAdmin(const QString& sql)
{
    const QUrl url(qEnvironmentVariable("ZQ735_TEST_PG"));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "zq735-test-admin");
        QUrlQuery q(url);
        db.setHostName(q.queryItemValue("host"));
        db.setPort(q.queryItemValue("port").toInt());
        db.setUserName(url.userName());
        db.setDatabaseName(url.path().mid(1));
        ok = db.open() && QSqlQuery(db).exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase("zq735-test-admin");
    return ok;
}

class TArchiveBackendTest : public testing::TestWithParam<TBackend> {
protected:
    void SetUp() override
    {
        if (GetParam() == TBackend::Postgres) {
            if (qEnvironmentVariableIsEmpty("ZQ735_TEST_PG"))
                GTEST_SKIP() << "ZQ735_TEST_PG is not set: no PostgreSQL server for this run";
            Location = NewDatabase();
            ASSERT_FALSE(HasFailure());
        } else {
            Location = (FDir.path() + "/archive.sqlite").toStdString();
        }
    }
    void TearDown() override
    {
        for (const std::string& db : FDatabases)
            PgAdmin(QString::fromStdString("DROP DATABASE IF EXISTS " + db + " WITH (FORCE)"));
    }

    // One more empty archive on the same server, for a test that needs
    // several that start alike.
    std::string AnotherArchive()
    {
        if (GetParam() == TBackend::Sqlite)
            return (FDir.path() + "/archive" + QString::number(++FMore) + ".sqlite").toStdString();
        return NewDatabase();
    }

    std::string Location;
    QTemporaryDir FDir;

private:
    std::string NewDatabase()
    {
        static std::atomic<int> n{0};
        const std::string name = "zq735_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
        if (!PgAdmin(QString::fromStdString("CREATE DATABASE " + name)))
            ADD_FAILURE() << "cannot create the database " << name;
        FDatabases.push_back(name);
        QUrl url(qEnvironmentVariable("ZQ735_TEST_PG"));
        url.setPath(QString::fromStdString("/" + name));
        return url.toString().toStdString();
    }

    std::vector<std::string> FDatabases;
    int FMore = 0;
};

// Connects to an archive's database behind the program's back and runs
// `work` on the connection.
template <typename TWork>
bool WithRawDatabase(const std::string& location, TBackend backend, TWork work)
{
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(backend == TBackend::Sqlite ? "QSQLITE" : "QPSQL", "raw");
        if (backend == TBackend::Sqlite) {
            db.setDatabaseName(QString::fromStdString(location));
        } else {
            const QUrl url(QString::fromStdString(location));
            const QUrlQuery q(url);
            db.setHostName(q.queryItemValue("host"));
            db.setPort(q.queryItemValue("port").toInt());
            db.setUserName(url.userName());
            db.setDatabaseName(url.path().mid(1));
        }
        done = db.open() && work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase("raw");
    return done;
}

// Runs statements on the archive's database behind the program's back.
inline bool RawSql(const std::string& location, TBackend backend, const std::vector<QString>& statements)
{
    return WithRawDatabase(location, backend, [&](QSqlDatabase& db) {
        for (const QString& s : statements)
            if (!QSqlQuery(db).exec(s))
                return false;
        return true;
    });
}

#define ZQ735_ARCHIVE_BACKENDS(suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(Backends, suite, testing::Values(TBackend::Sqlite, TBackend::Postgres), \
                             BackendName)
