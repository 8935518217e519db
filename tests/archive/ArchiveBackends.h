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
            static std::atomic<int> n{0};
            FDatabase = "zq735_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
            ASSERT_TRUE(PgAdmin(QString::fromStdString("CREATE DATABASE " + FDatabase)));
            QUrl url(qEnvironmentVariable("ZQ735_TEST_PG"));
            url.setPath(QString::fromStdString("/" + FDatabase));
            Location = url.toString().toStdString();
        } else {
            Location = (FDir.path() + "/archive.sqlite").toStdString();
        }
    }
    void TearDown() override
    {
        if (!FDatabase.empty())
            PgAdmin(QString::fromStdString("DROP DATABASE IF EXISTS " + FDatabase + " WITH (FORCE)"));
    }

    std::string Location;
    QTemporaryDir FDir;

private:
    std::string FDatabase;
};

#define ZQ735_ARCHIVE_BACKENDS(suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(Backends, suite, testing::Values(TBackend::Sqlite, TBackend::Postgres), \
                             BackendName)
