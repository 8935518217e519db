// zq735-cli audit verify | audit list [--csv] [--user U] [--action A] [--from DATE] [--to DATE]
// zq735-cli user add NAME --role R | user role NAME --role R | user unlock NAME | user list | user login NAME

#include <termios.h>
#include <unistd.h>

#include <QDate>
#include <QDateTime>
#include <cstdio>
#include <cstring>
#include <memory>

#include "acquisition/SysConfig.h"
#include "app/CliCommand.h"
#include "archive/Archive.h"
#include "archive/ArchiveSettings.h"

namespace {

using cli::ExitOk;
using cli::ExitRefused;
using cli::ExitUsage;

using cli::OpenArchive;

// Same as the archive commands' helper: prefixed usage text, then ExitUsage.
int Usage(const char* text)
{
    std::fprintf(stderr, "zq735-cli: usage: %s\n", text);
    return ExitUsage;
}

// A password that is wiped when it goes out of scope.
struct TSecret {
    // Holds the typed password for as long as the holder is in scope.
    std::string Text;
    // Zeroes the characters the string holds at destruction. explicit_bzero is a zeroing call the
    // compiler may not drop as a dead store.
    ~TSecret() { ::explicit_bzero(Text.data(), Text.size()); }
};

// One line from standard input, at most `limit` bytes before its end; false
// at the end of input or when the line is longer.
bool ReadSecretLine(TSecret& out, size_t limit)
{
    // Reserving limit + 1 bytes lets up to `limit` pushes run without reallocating. A reallocation
    // would leave earlier partial copies in freed memory that the destructor never reaches.
    out.Text.reserve(limit + 1);
    for (;;) {
        const int c = std::fgetc(stdin);
        // At end of input, a final line without a newline still counts. Nothing read at all gives
        // false.
        if (c == EOF)
            return !out.Text.empty();
        // The newline ends the line and is not kept.
        if (c == '\n')
            break;
        // The check comes before the push, so exactly `limit` bytes are accepted. With 1024 the
        // 1025th byte returns false, leaving the rest of the line unread.
        if (out.Text.size() == limit)
            return false;
        out.Text.push_back(static_cast<char>(c));
    }
    // A trailing carriage return from CRLF input is dropped, so "pw\r" and "pw" are the same
    // password.
    if (!out.Text.empty() && out.Text.back() == '\r')
        out.Text.pop_back();
    return true;
}

// The longest password line accepted, in bytes; it appears in the stdin error message too.
constexpr size_t kPasswordLimit = 1024;

// A terminal echoes nothing while the password is typed.
bool ReadPasswordFromTerminal(const char* prompt, TSecret& out)
{
    // The prompt goes to standard error, which keeps standard output for results.
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    termios before{};
    // tcgetattr fails when standard input is no terminal. Echo is then left alone and nothing is
    // restored.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &before) == 0;
    if (terminal) {
        termios quiet = before;
        // Only echo is cleared. TCSAFLUSH also discards input typed before the prompt.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool ok = ReadSecretLine(out, kPasswordLimit);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
        std::fprintf(stderr, "\n");
    }
    return ok;
}

// The password of a new user: typed twice on a terminal, else one line of
// standard input. Never taken from the command line, where every user of
// the machine can read it.
bool ReadPassword(bool twice, TSecret& out)
{
    // When piped, exactly one line is read, with no second copy, even for a new user.
    if (!::isatty(STDIN_FILENO)) {
        if (ReadSecretLine(out, kPasswordLimit))
            return true;
        // The message gives the limit, so an over-long line and an empty input are both explained.
        std::fprintf(stderr, "zq735-cli: 标准输入没有给出密码（一行，至多 %zu 个字节）\n", kPasswordLimit);
        return false;
    }
    if (!ReadPasswordFromTerminal("密码：", out))
        return false;
    if (!twice)
        return true;
    // The second entry is compared with the first and then wiped when `again` leaves scope.
    TSecret again;
    if (!ReadPasswordFromTerminal("再输入一次：", again))
        return false;
    // Any difference refuses the password. Nothing reaches the archive in that case.
    if (again.Text != out.Text) {
        std::fprintf(stderr, "zq735-cli: 两次输入的密码不同\n");
        return false;
    }
    return true;
}

// A field on one line of the listing: line breaks and tabs as blanks.
std::string Flat(const std::string& s)
{
    // Tab separates the listing's columns, so tabs and line breaks inside a field become blanks:
    // "a\tb" prints as "a b".
    std::string t = s;
    for (char& c : t)
        c = c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    return t;
}

// Same quoting as the archive commands: unchanged unless a comma, quote or line break calls for
// quotes with doubled inner quotes.
std::string Csv(const std::string& s)
{
    if (s.find_first_of(",\"\n\r") == std::string::npos)
        return s;
    std::string q = "\"";
    for (char c : s)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SSZ", a real day (and time), as the
// trail keeps UTC times.
bool IsUtcDateText(const std::string& t)
{
    // A 10-character text must be a real day in yyyy-MM-dd. QDate rejects days that do not exist.
    if (t.size() == 10)
        return QDate::fromString(QString::fromStdString(t), "yyyy-MM-dd").isValid();
    // Otherwise there must be exactly 20 characters with 'T' at index 10 and 'Z' at index 19. Qt's
    // ISO parser checks the rest.
    return t.size() == 20 && t[10] == 'T' && t[19] == 'Z' &&
           QDateTime::fromString(QString::fromStdString(t), Qt::ISODate).isValid();
}

// The archive may also be named after the command (`audit verify --archive
// URL`), as a checker that is handed an archive is naturally typed; the
// words left are the command's own.
std::vector<std::string> WithoutArchiveOption(const std::vector<std::string>& args)
{
    // `--archive` and its value are taken out wherever they stand, and the last one given wins.
    // "verify --archive X" leaves "verify". A trailing `--archive` with no value stays and gives
    // the usage text later.
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--archive" && i + 1 < args.size())
            cli::SetArchiveLocation(args[++i]);
        else
            rest.push_back(args[i]);
    }
    return rest;
}

// --- audit ------------------------------------------------------------------------------

int AuditVerify(const std::vector<std::string>& args)
{
    // Verify takes no words once `--archive` has been removed.
    if (!args.empty())
        return Usage("audit verify");
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    TAuditCheck check;
    std::string error;
    // Being unable to run the check is exit 2. A check that finds damage is exit 1 below.
    if (!archive->CheckAudit(check, error)) {
        std::fprintf(stderr, "zq735-cli: audit verify: %s\n", error.c_str());
        return ExitUsage;
    }
    // A BadRow of 0 means no row failed.
    if (check.BadRow != 0)
        std::printf("审计记录第 %lld 行不符：%s\n", static_cast<long long>(check.BadRow),
                    check.RowProblem.c_str());
    for (const auto& [path, why] : check.BadFiles)
        std::printf("源文件不符：%s：%s\n", path.c_str(), why.c_str());
    // The summary line comes last. Intact() decides both its first word and the exit status.
    std::printf("%s：审计记录 %lld 行，源文件 %lld 个\n", check.Intact() ? "完好" : "不完好",
                static_cast<long long>(check.Rows), static_cast<long long>(check.Files));
    return check.Intact() ? ExitOk : ExitRefused;
}

int AuditList(const std::vector<std::string>& args)
{
    // Options may come in any order. Each one needing a value must have a following word.
    TAuditQuery query;
    bool csv = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "--csv")
            csv = true;
        else if (a == "--user" && more)
            query.User = args[++i];
        else if (a == "--action" && more)
            query.Action = args[++i];
        else if (a == "--from" && more)
            query.From = args[++i];
        else if (a == "--to" && more)
            query.To = args[++i];
        else
            return Usage("audit list [--csv] [--user U] [--action A] [--from DATE] [--to DATE]");
    }
    // The bounds are checked before the archive is opened. An empty bound means none.
    for (const std::string* d : {&query.From, &query.To}) {
        if (!d->empty() && !IsUtcDateText(*d)) {
            std::fprintf(stderr,
                         "zq735-cli: audit list: '%s' is no date (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SSZ)\n",
                         d->c_str());
            return ExitUsage;
        }
    }
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    std::vector<TAuditRow> rows;
    std::string error;
    // A failed query is refused (exit 1).
    if (!archive->AuditRows(query, rows, error)) {
        std::fprintf(stderr, "zq735-cli: audit list: %s\n", error.c_str());
        return ExitRefused;
    }
    // The header is printed only in CSV form, and its column order matches `fields` after seq.
    if (csv)
        std::printf("seq,time_utc,user,action,object,object_sha256,old,new,reason,prev_hash,hash\n");
    for (const TAuditRow& r : rows) {
        // The last two fields are the hashes, which the terminal listing drops.
        const std::string* fields[] = {&r.Time,     &r.User,     &r.Action, &r.ObjectName, &r.ObjectSha256,
                                       &r.OldValue, &r.NewValue, &r.Reason, &r.PrevHash,   &r.Hash};
        std::string line = std::to_string(r.Seq);
        // The listing on a terminal leaves out the hashes, which verify checks.
        for (size_t i = 0; i < std::size(fields) - (csv ? 0 : 2); ++i)
            line += (csv ? "," : "\t") + (csv ? Csv(*fields[i]) : Flat(*fields[i]));
        std::printf("%s\n", line.c_str());
    }
    return ExitOk;
}

// `--archive` is stripped before dispatch, so it may stand before or after the subcommand.
int RunAudit(const std::vector<std::string>& given)
{
    const std::vector<std::string> args = WithoutArchiveOption(given);
    if (args.empty())
        return Usage("audit verify|list ...");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "verify")
        return AuditVerify(rest);
    if (args[0] == "list")
        return AuditList(rest);
    return Usage("audit verify|list ...");
}

// --- user -------------------------------------------------------------------------------

// NAME followed by the options --role R and --reason TEXT.
bool UserArgs(const std::vector<std::string>& args, bool needRole, std::string& name, TRole& role,
              std::string& reason)
{
    // A role must be given exactly when needRole is true. A `--role` where none is wanted starts
    // with "--" and so fails.
    bool hasRole = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool more = i + 1 < args.size();
        // An unknown role text fails at once. A repeated `--role` keeps the last one.
        if (args[i] == "--role" && more && needRole) {
            if (!RoleOfText(args[++i], role))
                return false;
            hasRole = true;
        } else if (args[i] == "--reason" && more) {
            reason = args[++i];
        } else if (name.empty() && args[i].rfind("--", 0) != 0) {
            name = args[i];
        } else {
            return false;
        }
    }
    return !name.empty() && hasRole == needRole;
}

int UserAdd(const std::vector<std::string>& args)
{
    std::string name, reason;
    // The starting role only fills the variable; UserArgs succeeds here only after setting it from
    // `--role`.
    TRole role = TRole::Analyst;
    if (!UserArgs(args, true, name, role, reason))
        return Usage(
            "user add NAME --role analyst|reviewer|administrator [--reason TEXT]  (password on stdin)");
    // The archive is opened before the password is read, so a bad location is reported before
    // anyone types.
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    TSecret password;
    // `true` asks for the password twice on a terminal. From a pipe it is read once.
    if (!ReadPassword(true, password))
        return ExitUsage;
    std::string error;
    // The system account is passed as the actor, so the trail names this process's account for the
    // new user.
    if (!archive->AddUser(cli::SystemAccount(), name, role, password.Text, reason, error)) {
        std::fprintf(stderr, "zq735-cli: user add: %s\n", error.c_str());
        return ExitRefused;
    }
    // The confirmation names the role through RoleName.
    std::printf("用户 %s（%s）已建立\n", name.c_str(), RoleName(role));
    return ExitOk;
}

int UserRole(const std::vector<std::string>& args)
{
    std::string name, reason;
    TRole role = TRole::Analyst;
    if (!UserArgs(args, true, name, role, reason))
        return Usage("user role NAME --role analyst|reviewer|administrator [--reason TEXT]");
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    std::string error;
    // Failures such as an unknown user come back as errors and give exit 1.
    if (!archive->SetUserRole(cli::SystemAccount(), name, role, reason, error)) {
        std::fprintf(stderr, "zq735-cli: user role: %s\n", error.c_str());
        return ExitRefused;
    }
    std::printf("用户 %s 现为%s\n", name.c_str(), RoleName(role));
    return ExitOk;
}

int UserUnlock(const std::vector<std::string>& args)
{
    std::string name, reason;
    TRole role = TRole::Analyst;
    if (!UserArgs(args, false, name, role, reason))
        return Usage("user unlock NAME [--reason TEXT]");
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    std::string error;
    // The reason, possibly empty, goes to UnlockUser along with the acting account.
    if (!archive->UnlockUser(cli::SystemAccount(), name, reason, error)) {
        std::fprintf(stderr, "zq735-cli: user unlock: %s\n", error.c_str());
        return ExitRefused;
    }
    std::printf("用户 %s 已解锁\n", name.c_str());
    return ExitOk;
}

int UserList(const std::vector<std::string>& args)
{
    if (!args.empty())
        return Usage("user list");
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    std::vector<TUser> users;
    std::string error;
    if (!archive->Users(users, error)) {
        std::fprintf(stderr, "zq735-cli: user list: %s\n", error.c_str());
        return ExitRefused;
    }
    // The columns are name, role, locked or "-", failed logins in a row, and creation time.
    for (const TUser& u : users)
        std::printf("%s\t%s\t%s\t%d\t%s\n", u.Name.c_str(), RoleWord(u.Role), u.Locked ? "已锁定" : "-",
                    u.Failures, u.CreatedAt.c_str());
    return ExitOk;
}

int UserLogin(const std::vector<std::string>& args)
{
    // Exactly one word, the user name, is accepted.
    if (args.size() != 1)
        return Usage("user login NAME  (password on stdin)");
    auto archive = OpenArchive();
    if (!archive)
        return ExitUsage;
    TSecret password;
    if (!ReadPassword(false, password))
        return ExitUsage;
    TLoginResult result = TLoginResult::UnknownUser;
    std::string error;
    // The lockout count comes from the archive settings of the data folder.
    const int lockout = ReadArchiveSettings(DataFolder().toStdString()).LockoutAfter;
    // False here means the login could not be attempted, which is exit 2. A refused login comes
    // back through `result` instead.
    if (!archive->Login(args[0], password.Text, lockout, result, error)) {
        std::fprintf(stderr, "zq735-cli: user login: %s\n", error.c_str());
        return ExitUsage;
    }
    // Ok and Locked return at once. Both refusals fall through to the shared message.
    switch (result) {
        case TLoginResult::Ok:
            std::printf("用户 %s 登录成功\n", args[0].c_str());
            return ExitOk;
        case TLoginResult::Locked:
            std::fprintf(stderr, "zq735-cli: user login: 用户 %s 已锁定，须由管理员解锁\n", args[0].c_str());
            return ExitRefused;
        case TLoginResult::WrongPassword:
        case TLoginResult::UnknownUser:
            break;
    }
    // Which of the two it was is not told: it would confirm a user name.
    std::fprintf(stderr, "zq735-cli: user login: 用户名或密码不对\n");
    return ExitRefused;
}

// `--archive` is removed first, as for audit, and the first word left picks the subcommand.
int RunUser(const std::vector<std::string>& given)
{
    const std::vector<std::string> args = WithoutArchiveOption(given);
    if (args.empty())
        return Usage("user add|role|unlock|list|login ...");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "add")
        return UserAdd(rest);
    if (args[0] == "role")
        return UserRole(rest);
    if (args[0] == "unlock")
        return UserUnlock(rest);
    if (args[0] == "list")
        return UserList(rest);
    if (args[0] == "login")
        return UserLogin(rest);
    return Usage("user add|role|unlock|list|login ...");
}

// Static initialisation registers both commands, and the second Register runs only when the first
// returned true.
const bool Registered =
    cli::Register({"audit",
                   "  audit verify [--archive LOCATION]\n"
                   "                          checks the audit trail's hash chain and every archived\n"
                   "                          spectrum's source file: exit 1 naming the first bad row\n"
                   "  audit list [--csv] [--user U] [--action A] [--from DATE] [--to DATE]\n"
                   "                          the audit trail (UTC times; --csv with the hashes)\n",
                   &RunAudit}) &&
    cli::Register({"user",
                   "  user add NAME --role analyst|reviewer|administrator [--reason TEXT]\n"
                   "                          a user of the archive; the password from standard input\n"
                   "                          (typed twice, unseen, on a terminal), never as an argument\n"
                   "  user role NAME --role R [--reason TEXT]\n"
                   "  user unlock NAME [--reason TEXT]\n"
                   "                          a user locked by failed logins may log in again\n"
                   "  user list               name, role, locked, failed logins in a row, created (UTC)\n"
                   "  user login NAME         checks the password from standard input (exit 1 refused)\n",
                   &RunUser});

}  // namespace
