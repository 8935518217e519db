// Users and the audit trail on both servers: the chain names the first row
// that was changed, removed or moved and every source file that changed;
// failed logins lock a user; the password is nowhere in clear.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <map>

#include "archive/Archive.h"
#include "archive/ArchiveFiles.h"
#include "tests/archive/ArchiveBackends.h"

namespace {

std::unique_ptr<TArchive> Open(const std::string& location)
{
    std::string error;
    // Uses EXPECT rather than ASSERT so it can return the pointer; callers assert it is non-null
    // before use.
    auto a = TArchive::Open(location, error);
    EXPECT_TRUE(a) << error;
    return a;
}

TAuditCheck Check(TArchive& a)
{
    TAuditCheck c;
    std::string error;
    // CheckAudit's return value only says the check ran; whether the chain holds is in the
    // TAuditCheck it fills.
    EXPECT_TRUE(a.CheckAudit(c, error)) << error;
    return c;
}

std::vector<std::string> Actions(TArchive& a, const TAuditQuery& query = {})
{
    std::vector<TAuditRow> rows;
    std::string error;
    EXPECT_TRUE(a.AuditRows(query, rows, error)) << error;
    std::vector<std::string> out;
    for (const TAuditRow& r : rows)
        out.push_back(r.Action);
    return out;
}

// Four rows appended by hand: a1 .. a4, new values v1 .. v4.
void FourRows(TArchive& a)
{
    std::string error;
    for (int i = 1; i <= 4; ++i) {
        int64_t seq = 0;
        const std::string n = std::to_string(i);
        // On a fresh archive seq counts from 1, so the i-th append must get seq i; the fifth entry
        // is read back below as NewValue.
        ASSERT_TRUE(a.AppendAudit("甲", {"a" + n, "对象" + n, "", "", "v" + n, "理由"}, seq, error)) << error;
        ASSERT_EQ(seq, i);
    }
}

// Long enough for the minimum-length rule tested below, and distinct enough that finding it in raw
// storage would mean a clear-text copy.
const char* const kPassword = "Kennwort-735-geheim";

}  // namespace

using AuditTrail = TArchiveBackendTest;

TEST_P(AuditTrail, EveryTamperingNamesTheFirstRowThatDoesNotMatch)
{
    {
        auto a = Open(Location);
        ASSERT_TRUE(a);
        FourRows(*a);
        const TAuditCheck c = Check(*a);
        EXPECT_TRUE(c.Intact()) << c.RowProblem;
        EXPECT_EQ(c.Rows, 4);
        std::vector<TAuditRow> rows;
        std::string error;
        ASSERT_TRUE(a->AuditRows({}, rows, error));
        ASSERT_EQ(rows.size(), 4u);
        // The first row links to the fixed genesis value, and each later row links to the hash of
        // the row before it.
        EXPECT_EQ(rows[0].PrevHash, kAuditGenesis);
        EXPECT_EQ(rows[1].PrevHash, rows[0].Hash);
        EXPECT_EQ(rows[3].NewValue, "v4");
        // The time is UTC in a fixed 20-character form ending in Z.
        EXPECT_EQ(rows[3].Time.size(), 20u) << rows[3].Time;  // 2026-12-13T23:40:05Z
        EXPECT_EQ(rows[3].Time.back(), 'Z');
    }
    // Each case names the first row that must be reported and part of the expected problem text.
    // Changed content is caught on the row itself, a removed row by the gap in seq, and a swap or
    // a forged hash by the next row's broken link.
    struct {
        const char* What;
        std::vector<QString> Statements;
        int64_t Row;
        const char* Problem;
    } const cases[] = {
        {"one byte of a field", {"UPDATE audit_trail SET new_value = 'w3' WHERE seq = 3"}, 3, "内容"},
        {"one byte of the action", {"UPDATE audit_trail SET action = 'b4' WHERE seq = 4"}, 4, "内容"},
        {"a row removed", {"DELETE FROM audit_trail WHERE seq = 2"}, 2, "缺少第 2 行"},
        {"the first row removed", {"DELETE FROM audit_trail WHERE seq = 1"}, 1, "缺少第 1 行"},
        {"two rows swapped",
         {"UPDATE audit_trail SET seq = -2 WHERE seq = 2", "UPDATE audit_trail SET seq = 2 WHERE seq = 3",
          "UPDATE audit_trail SET seq = 3 WHERE seq = -2"},
         2,
         "不相连"},
        // A row rewritten with its own hash made anew (FORGED: that hash)
        // still breaks the link the next row holds.
        {"a row forged with its hash",
         {"UPDATE audit_trail SET new_value = 'w3', row_hash = 'FORGED' WHERE seq = 3"},
         4,
         "不相连"},
    };
    TAuditRow forged;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case gets a new archive, so one case's tampering never reaches the next.
        const std::string location = AnotherArchive();
        {
            auto a = Open(location);
            ASSERT_TRUE(a);
            FourRows(*a);
            std::vector<TAuditRow> rows;
            std::string error;
            ASSERT_TRUE(a->AuditRows({}, rows, error));
            // Row 3 with a new value and its hash recomputed by the same function the checker
            // uses; only the last case substitutes it.
            forged = rows[2];
            forged.NewValue = "w3";
            forged.Hash = AuditRowHash(forged);
        }
        std::vector<QString> statements = c.Statements;
        for (QString& s : statements)
            s.replace("FORGED", QString::fromStdString(forged.Hash));
        // The tampering goes straight to the database, bypassing TArchive.
        ASSERT_TRUE(RawSql(location, GetParam(), statements));
        auto a = Open(location);
        ASSERT_TRUE(a);
        const TAuditCheck check = Check(*a);
        EXPECT_FALSE(check.Intact());
        // The forged case reports row 4: row 3 agrees with its own hash, but row 4 still holds row
        // 3's old hash.
        EXPECT_EQ(check.BadRow, c.Row) << check.RowProblem;
        EXPECT_NE(check.RowProblem.find(c.Problem), std::string::npos) << check.RowProblem;
    }
}

TEST_P(AuditTrail, ArchivedSpectraAreRecordedInControlledModeAndTheirFilesChecked)
{
    const std::string data = std::string(ZQ735_TEST_DATA) + "/formats/";
    const std::string ps = FDir.path().toStdString() + "/ps.ir", jdx = FDir.path().toStdString() + "/c.jdx";
    std::filesystem::copy_file(data + "polystyrene.ir", ps);
    std::filesystem::copy_file(data + "compound.jdx", jdx);
    auto a = Open(Location);
    ASSERT_TRUE(a);
    std::vector<TArchivedSpectrum> added;
    std::string error;
    // Outside 受控模式 archiving writes no audit rows, as before.
    ASSERT_TRUE(ArchiveFile(*a, ps, {}, 0, added, error)) << error;
    EXPECT_TRUE(Actions(*a).empty());
    // Setting an audit user turns on controlled mode for this TArchive; from here each archived
    // file writes one row.
    a->SetAuditUser("张三");
    ASSERT_TRUE(ArchiveFile(*a, jdx, {}, 0, added, error)) << error;
    std::vector<TAuditRow> rows;
    ASSERT_TRUE(a->AuditRows({}, rows, error));
    ASSERT_EQ(rows.size(), 1u);
    std::string sha;
    ASSERT_TRUE(Sha256OfFile(jdx, sha, error));
    EXPECT_EQ(rows[0].Action, "spectrum.archive");
    EXPECT_EQ(rows[0].User, "张三");
    // The row records the file's SHA-256 as read from disk, and its path as the new value.
    EXPECT_EQ(rows[0].ObjectSha256, sha);
    EXPECT_EQ(rows[0].NewValue, jdx);

    TAuditCheck c = Check(*a);
    EXPECT_TRUE(c.Intact());
    // Both source files are checked, including the one archived before controlled mode was on.
    EXPECT_EQ(c.Files, 2);
    {
        // One byte of one file changed, the other file gone.
        std::fstream f(ps, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(300);
        const char b = static_cast<char>(f.get());
        f.seekp(300);
        // Flips the lowest bit of the byte at offset 300 and writes it back in place.
        f.put(static_cast<char>(b ^ 1));
    }
    std::filesystem::remove(jdx);
    c = Check(*a);
    // BadRow 0 means the chain itself is intact; file problems are reported apart, as pairs of
    // path and message.
    EXPECT_EQ(c.BadRow, 0);
    ASSERT_EQ(c.BadFiles.size(), 2u);
    const std::map<std::string, std::string> bad(c.BadFiles.begin(), c.BadFiles.end());
    EXPECT_NE(bad.at(ps).find("内容已改变"), std::string::npos) << bad.at(ps);
    EXPECT_NE(bad.at(jdx).find("不存在"), std::string::npos) << bad.at(jdx);
}

TEST_P(AuditTrail, FailedLoginsLockAUserUntilAnAdministratorUnlocks)
{
    auto a = Open(Location);
    ASSERT_TRUE(a);
    std::string error;
    // The first argument is the acting user; user changes are written to the trail without
    // SetAuditUser.
    ASSERT_TRUE(a->AddUser("系统账户:root", "li", TRole::Analyst, kPassword, "新员工", error)) << error;
    const auto login = [&](const char* password) {
        TLoginResult r = TLoginResult::Ok;
        // Login returns true when the check ran, and the outcome goes into r; 3 consecutive
        // failures lock the user.
        EXPECT_TRUE(a->Login("li", password, 3, r, error)) << error;
        return r;
    };
    // A success in between starts the count again.
    EXPECT_EQ(login("wrong-1"), TLoginResult::WrongPassword);
    EXPECT_EQ(login("wrong-2"), TLoginResult::WrongPassword);
    EXPECT_EQ(login(kPassword), TLoginResult::Ok);
    EXPECT_EQ(login("wrong-3"), TLoginResult::WrongPassword);
    EXPECT_EQ(login("wrong-4"), TLoginResult::WrongPassword);
    // Third failure since the last success: with the limit 3, this one locks the user.
    EXPECT_EQ(login("wrong-5"), TLoginResult::Locked);
    EXPECT_EQ(login(kPassword), TLoginResult::Locked) << "locked even with the right password";
    std::vector<TUser> users;
    ASSERT_TRUE(a->Users(users, error));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_TRUE(users[0].Locked);
    // The attempt made while locked is logged as login.failed but does not raise the count past 3.
    EXPECT_EQ(users[0].Failures, 3);

    // Unlocking lets the right password work again.
    ASSERT_TRUE(a->UnlockUser("admin", "li", "本人确认", error)) << error;
    EXPECT_EQ(login(kPassword), TLoginResult::Ok);
    ASSERT_TRUE(a->SetUserRole("admin", "li", TRole::Reviewer, "升任", error)) << error;
    TLoginResult r = TLoginResult::Ok;
    // An unknown name is not a failure of the call; the result says UnknownUser, and the attempt
    // is also logged as login.failed.
    ASSERT_TRUE(a->Login("nobody", kPassword, 3, r, error));
    EXPECT_EQ(r, TLoginResult::UnknownUser);

    // Twelve rows in order; the right password tried while locked is the fourth login.failed after
    // the successful login.
    EXPECT_EQ(Actions(*a),
              (std::vector<std::string>{"user.create", "login.failed", "login.failed", "login",
                                        "login.failed", "login.failed", "login.failed", "login.failed",
                                        "user.unlock", "login", "user.role", "login.failed"}));
    TAuditQuery q;
    q.User = "admin";
    EXPECT_EQ(Actions(*a, q), (std::vector<std::string>{"user.unlock", "user.role"}));
    q = {};
    q.Action = "user.role";
    std::vector<TAuditRow> rows;
    ASSERT_TRUE(a->AuditRows(q, rows, error));
    ASSERT_EQ(rows.size(), 1u);
    // Roles are stored in the trail by lower-case name, together with the given reason.
    EXPECT_EQ(rows[0].OldValue, "analyst");
    EXPECT_EQ(rows[0].NewValue, "reviewer");
    EXPECT_EQ(rows[0].Reason, "升任");
    q = {};
    // A range with no activity returns no rows.
    q.From = "2000-01-01", q.To = "2000-12-31";
    EXPECT_TRUE(Actions(*a, q).empty());
    EXPECT_TRUE(Check(*a).Intact());

    // What is refused changes nothing and writes no row.
    struct {
        const char* Name;
        const char* Password;
        const char* Error;
    } const refused[] = {
        {"li", kPassword, "已存在"},
        {"wang", "short", "至少 8"},
        {"", kPassword, "用户名"},
        {"has space", kPassword, "用户名"},
    };
    // Refused additions must write no row, so the trail stays at the twelve rows counted above.
    for (const auto& c : refused) {
        EXPECT_FALSE(a->AddUser("admin", c.Name, TRole::Analyst, c.Password, "", error)) << c.Name;
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        EXPECT_EQ(error.find(c.Password), std::string::npos) << "an error text never holds the password";
    }
    EXPECT_EQ(Actions(*a).size(), 12u);
    // Unlocking an unknown user fails.
    EXPECT_FALSE(a->UnlockUser("admin", "nobody", "", error));
}

TEST_P(AuditTrail, ThePasswordIsNowhereInClear)
{
    {
        auto a = Open(Location);
        ASSERT_TRUE(a);
        std::string error;
        ASSERT_TRUE(a->AddUser("admin", "zhao", TRole::Administrator, kPassword, "", error)) << error;
        TLoginResult r;
        ASSERT_TRUE(a->Login("zhao", kPassword, 5, r, error));
        ASSERT_EQ(r, TLoginResult::Ok);
    }
    QByteArray everything;
    if (GetParam() == TBackend::Sqlite) {
        // The file and whatever the write-ahead log still holds.
        for (const QFileInfo& f : QDir(FDir.path()).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            everything += file.readAll();
        }
    } else {
        ASSERT_TRUE(WithRawDatabase(Location, GetParam(), [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            // Each row is converted whole to text, so any column holding the password would show
            // up.
            if (!q.exec("SELECT u::text FROM users u UNION ALL SELECT t::text FROM audit_trail t"))
                return false;
            while (q.next())
                everything += q.value(0).toString().toUtf8();
            return true;
        }));
    }
    // The stored hash is in the Argon2id encoded form.
    EXPECT_TRUE(everything.contains("$argon2id$")) << "the hash is stored";
    EXPECT_TRUE(everything.contains("zhao"));
    EXPECT_FALSE(everything.contains(kPassword));
}

TEST_P(AuditTrail, TwoConnectionsAppendingAtOnceKeepOneChain)
{
    {
        auto a = Open(Location);  // the schema exists before the race
        ASSERT_TRUE(a);
    }
    // Each thread opens its own TArchive and so its own connection, then appends 25 rows.
    const auto appender = [&](const std::string& who) {
        std::string error;
        auto a = TArchive::Open(Location, error);
        if (!a)
            return error;
        for (int i = 0; i < 25; ++i) {
            int64_t seq = 0;
            if (!a->AppendAudit(who, {"test.append", std::to_string(i), "", "", "", ""}, seq, error))
                return error;
        }
        return std::string();
    };
    auto one = std::async(std::launch::async, appender, "甲");
    auto two = std::async(std::launch::async, appender, "乙");
    EXPECT_EQ(one.get(), "");
    EXPECT_EQ(two.get(), "");
    auto a = Open(Location);
    const TAuditCheck c = Check(*a);
    // An intact chain of 50 rows shows that no two appends took the same seq or the same previous
    // hash.
    EXPECT_TRUE(c.Intact()) << c.BadRow << " " << c.RowProblem;
    EXPECT_EQ(c.Rows, 50);
}

TEST_P(AuditTrail, FailedLoginsFromTwoProgramsAtOnceAllCount)
{
    {
        auto a = Open(Location);
        ASSERT_TRUE(a);
        std::string error;
        ASSERT_TRUE(a->AddUser("admin", "sun", TRole::Analyst, kPassword, "", error)) << error;
    }
    // The slow password check lies between the read of the count and its
    // update: without a lock both programs would write the same count.
    const auto failing = [&] {
        std::string error;
        auto a = TArchive::Open(Location, error);
        for (int i = 0; a && i < 3; ++i) {
            TLoginResult r = TLoginResult::Ok;
            // The limit of 100 keeps the user from locking, so every attempt must be a plain
            // WrongPassword.
            if (!a->Login("sun", "not-the-password", 100, r, error))
                return error;
            if (r != TLoginResult::WrongPassword)
                return std::string("not refused");
        }
        return error;
    };
    auto one = std::async(std::launch::async, failing);
    auto two = std::async(std::launch::async, failing);
    EXPECT_EQ(one.get(), "");
    EXPECT_EQ(two.get(), "");
    auto a = Open(Location);
    std::vector<TUser> users;
    std::string error;
    ASSERT_TRUE(a->Users(users, error)) << error;
    ASSERT_EQ(users.size(), 1u);
    // Three failures from each connection, none of them lost.
    EXPECT_EQ(users[0].Failures, 6);
}

TEST_P(AuditTrail, ASecondVersionArchiveGetsUsersAndTheTrail)
{
    int64_t id = 0;
    {
        auto a = Open(Location);
        ASSERT_TRUE(a);
        std::string error;
        TDocCurve c;
        // An empty curve is enough to leave one spectrum to read back after the migration.
        ASSERT_TRUE(a->Add(c, {}, {}, id, error)) << error;
    }
    // As the program before users left it.
    ASSERT_TRUE(RawSql(Location, GetParam(),
                       {"DROP TABLE audit_trail", "DROP TABLE users", "DROP TABLE quant_results",
                        "DROP TABLE quant_methods", "UPDATE archive_schema SET version = 2"}));
    // Opening a version 2 archive adds the user, trail and quantitation tables and raises the
    // version.
    auto a = Open(Location);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->SchemaVersion(), kArchiveSchemaVersion);
    std::string error;
    ASSERT_TRUE(a->AddUser("admin", "qian", TRole::Reviewer, kPassword, "", error)) << error;
    TDocCurve back;
    TScanDateTime date;
    TArchiveEntry e;
    // The old spectrum survives, and the new trail, holding only the user creation, checks intact.
    EXPECT_TRUE(a->Get(id, back, date, e, error)) << error;
    EXPECT_TRUE(Check(*a).Intact());
}

TEST_P(AuditTrail, MethodsAreKeptOnceAndTheirResultsWithThemRecordedInControlledMode)
{
    auto a = Open(Location);
    ASSERT_TRUE(a);
    std::string error;
    int64_t m1 = 0, again = 0, m2 = 0;
    ASSERT_TRUE(a->AddQuantMethod("石英", "ZQ735-QUANT-METHOD 1\nname=石英\n", m1, error)) << error;
    // The name differs but the text matches m1, so no new method is stored; the name plays no part
    // in the match.
    ASSERT_TRUE(a->AddQuantMethod("石英 again", "ZQ735-QUANT-METHOD 1\nname=石英\n", again, error)) << error;
    EXPECT_EQ(again, m1) << "the same text is the same method";
    // From here controlled mode is on, so only m2 and its results enter the trail.
    a->SetAuditUser("乙");
    ASSERT_TRUE(a->AddQuantMethod("混合", "ZQ735-QUANT-METHOD 1\nname=混合\n", m2, error)) << error;
    EXPECT_NE(m2, m1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second result has NaN in all three values plus an error text, and both are kept as
    // given.
    ASSERT_TRUE(a->AddQuantResults(m2,
                                   {{0, 0, "", "a.ir", "calcite", "fraction", 0.25, 0.24, 0.26, "inside", ""},
                                    {0, 0, "", "b.ir", "calcite", "fraction", nan, nan, nan, "", "无法读取"}},
                                   error))
        << error;
    std::vector<TArchivedResult> r;
    ASSERT_TRUE(a->QuantResults(m2, r, error)) << error;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Sample, "a.ir");
    EXPECT_DOUBLE_EQ(r[0].Value, 0.25);
    EXPECT_DOUBLE_EQ(r[0].High, 0.26);
    EXPECT_EQ(r[0].Range, "inside");
    // NaN survives the store and the read on both servers.
    EXPECT_TRUE(std::isnan(r[1].Value));
    EXPECT_EQ(r[1].Error, "无法读取");
    ASSERT_TRUE(a->QuantResults(m1, r, error));
    EXPECT_TRUE(r.empty());
    std::vector<TArchivedMethod> methods;
    ASSERT_TRUE(a->QuantMethods(methods, error)) << error;
    ASSERT_EQ(methods.size(), 2u);
    // Methods come back in id order, and m2 shows its two results counted.
    EXPECT_EQ(methods[1].Results, 2);
    std::string name, text;
    ASSERT_TRUE(a->QuantMethodText(m2, name, text, error));
    EXPECT_EQ(name, "混合");
    EXPECT_EQ(text, "ZQ735-QUANT-METHOD 1\nname=混合\n");
    // An id that names no method fails.
    EXPECT_FALSE(a->QuantMethodText(m2 + 100, name, text, error));
    // Only what was done in 受控模式 is in the trail, and the chain holds.
    EXPECT_EQ(Actions(*a), (std::vector<std::string>{"quant.method", "quant.result", "quant.result"}));
    EXPECT_TRUE(Check(*a).Intact());
}

ZQ735_ARCHIVE_BACKENDS(AuditTrail);

TEST(AuditRowHash, EveryFieldCountsAndFieldsCannotTradeBytes)
{
    TAuditRow base;
    base.Seq = 7, base.User = "u", base.Time = "2026-12-13T00:00:00Z", base.Action = "a";
    base.ObjectName = "o", base.ObjectSha256 = "s", base.OldValue = "x", base.NewValue = "y";
    base.Reason = "r", base.PrevHash = kAuditGenesis;
    const std::string h = AuditRowHash(base);
    EXPECT_EQ(h.size(), 64u);
    std::string* fields[] = {&base.User,       &base.Time,         &base.Action,
                             &base.ObjectName, &base.ObjectSha256, &base.OldValue,
                             &base.NewValue,   &base.Reason,       &base.PrevHash};
    // Appending one character to any single field must change the hash.
    for (std::string* f : fields) {
        const std::string keep = *f;
        *f += "!";
        EXPECT_NE(AuditRowHash(base), h) << keep;
        *f = keep;
    }
    TAuditRow moved = base;
    moved.Seq = 8;
    EXPECT_NE(AuditRowHash(moved), h);
    // A byte moved from one field into the next is another row.
    TAuditRow shifted = base;
    shifted.OldValue = "xy", shifted.NewValue = "";
    TAuditRow other = base;
    other.OldValue = "x", other.NewValue = "y";
    // Plain concatenation would make these two rows equal, so the hash must keep each field's
    // boundary.
    EXPECT_NE(AuditRowHash(shifted), AuditRowHash(other));
    // The hash of the row's own text, not of the hash column.
    TAuditRow withHash = base;
    withHash.Hash = "anything";
    // The Hash field is left out of its own input, so a stored row can be checked by recomputing
    // it.
    EXPECT_EQ(AuditRowHash(withHash), h);
}
