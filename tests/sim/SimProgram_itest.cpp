// The zq735-sim program as another program starts it: first line of output
// is the device to open; SIGTERM ends it cleanly; bad options exit with 2.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/Jcamp.h"
#include "tests/support/TestTime.h"

namespace {

// The built simulator; ZQ735_BIN_DIR comes from the build.
const std::string Program = std::string(ZQ735_BIN_DIR) + "/app/zq735-sim";

// Process id and the read ends of the child's stdout and stderr; -1 is left in each when spawning
// failed.
struct TChild {
    pid_t Pid = -1;
    int Out = -1;
    int Err = -1;
};

TChild Spawn(std::vector<std::string> args)
{
    int out[2], err[2];
    // On a failed pipe a default TChild returns, which the callers catch by its Pid.
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    const pid_t pid = ::fork();
    // In the child, stdout and stderr go into the pipes before exec; exit code 127 means exec
    // failed.
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        // argv[0] is the program path; args is taken by value, so its strings stay alive until
        // execv.
        std::vector<char*> argv{const_cast<char*>(Program.c_str())};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(Program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    return {pid, out[0], err[0]};
}

// A line, waiting at most timeoutMs (a safety limit, WaitLimitMs) for each
// character.
std::string ReadLine(int fd, int timeoutMs)
{
    std::string line;
    char c;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        // Returns on timeout, end of file or newline, giving the line without its newline or
        // whatever came before the stop.
        if (::poll(&p, 1, WaitLimitMs(timeoutMs)) <= 0 || ::read(fd, &c, 1) != 1 || c == '\n')
            return line;
        line += c;
    }
}

std::string ReadAll(int fd)
{
    std::string all;
    char buf[256];
    ssize_t n;
    // Reads until end of file, which comes when the child has closed or exited.
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        all.append(buf, static_cast<size_t>(n));
    return all;
}

int WaitExit(pid_t pid)
{
    int status = 0;
    // Polls 300 times at 10 ms, about 3 s. It gives the exit code, or 128 plus the signal, and
    // kills the child and returns -1 if it has not ended.
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

class SimProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test is skipped, not failed, when the binary is absent.
        if (::access(Program.c_str(), X_OK) != 0)
            GTEST_SKIP() << Program << " is not built";
    }
};

}  // namespace

TEST_F(SimProgram, PrintsItsDeviceServesItAndEndsOnSigterm)
{
    TChild child = Spawn({"--speed", "10", "--seed", "5"});
    ASSERT_GT(child.Pid, 0);
    // The first line on stdout must be a path under /dev/.
    const std::string path = ReadLine(child.Out, 5000);
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;

    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio{};
    ::tcgetattr(fd, &tio);
    // Raw mode, so the line passes the bytes untranslated.
    cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    const uint8_t connect = 0x02;
    ASSERT_EQ(::write(fd, &connect, 1), 1);
    uint8_t reply[2] = {};
    size_t got = 0;
    // Collects the two reply bytes, which may arrive in separate reads.
    while (got < 2) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, WaitLimitMs(2000)) <= 0)
            break;
        const ssize_t n = ::read(fd, reply + got, 2 - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(reply[0], 0x02);
    EXPECT_EQ(reply[1], 0xE0);
    ::close(fd);

    ::kill(child.Pid, SIGTERM);
    // SIGTERM must end the program with status 0.
    EXPECT_EQ(WaitExit(child.Pid), 0);
    ::close(child.Out);
    ::close(child.Err);
}

TEST_F(SimProgram, EndsByItselfAfterItsSeconds)
{
    // --seconds 0.3 ends the program by itself with status 0.
    TChild child = Spawn({"--seconds", "0.3"});
    EXPECT_EQ(ReadLine(child.Out, 5000).rfind("/dev/", 0), 0u);
    EXPECT_EQ(WaitExit(child.Pid), 0);
    ::close(child.Out);
    ::close(child.Err);
}

TEST_F(SimProgram, BadOptionsAreNamedAndExitWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--speed", "fast"},
        {"--speed", "-1"},
        {"--fault", "sometimes"},
        {"--noise"},
        {"--bogus"},
        {"--seed", "12x"},
        {"--sample", "/nonexistent/film.txt"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        TChild child = Spawn(args);
        // Both pipes are read to end of file before waiting for the exit.
        const std::string out = ReadAll(child.Out);
        const std::string err = ReadAll(child.Err);
        EXPECT_EQ(WaitExit(child.Pid), 2);
        EXPECT_TRUE(out.empty());
        // Each error is prefixed with the program's name.
        EXPECT_NE(err.find("zq735-sim:"), std::string::npos) << err;
        ::close(child.Out);
        ::close(child.Err);
    }
    TChild help = Spawn({"--help"});
    const std::string text = ReadAll(help.Out);
    EXPECT_EQ(WaitExit(help.Pid), 0);
    // The help text names the options, the stream-pause and hangup faults, and the three built-in
    // materials.
    for (const char* word :
         {"--speed", "--fault", "--sample", "stream-pause", "hangup", "calcite", "gypsum", "kaolinite"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    ::close(help.Out);
    ::close(help.Err);
}

// The program checks its sample before serving; the built-in materials' names must pass that
// check as names, not fail it as missing files.
TEST_F(SimProgram, ServesEachReferenceMaterialByName)
{
    for (const char* name : {"calcite", "gypsum", "kaolinite"}) {
        SCOPED_TRACE(name);
        TChild child = Spawn({"--sample", name, "--seconds", "0.2"});
        EXPECT_EQ(ReadLine(child.Out, 5000).rfind("/dev/", 0), 0u) << ReadAll(child.Err);
        EXPECT_EQ(WaitExit(child.Pid), 0);
        ::close(child.Out);
        ::close(child.Err);
    }
}

// A sample as the window exports it (a compound file of the two spacings of a scan, DIFDUP) goes
// into the beam; the same file cut short is refused before any device is made, naming its line.
TEST_F(SimProgram, TakesACompressedSampleAndRefusesOneCutShort)
{
    TSpectrum scan;
    // 4000 to 2000 in 1001 points and 2000 to 400 in 1601. The low part's first point repeats the
    // high part's last, so both agree at 2000.
    TSpectrumPart high{4000, 2000, {}}, low{2000, 400, {}};
    for (int i = 0; i <= 1000; ++i)
        high.Y.push_back(60.0 + 30.0 * std::cos(i * 0.02));
    for (int i = 0; i <= 1600; ++i)
        low.Y.push_back(i == 0 ? high.Y.back() : 50.0 + 40.0 * std::sin(i * 0.013));
    scan.Parts = {high, low};
    FillRangesFromData(scan);
    TJcampWriteOptions options;
    // DIFDUP is the compressed form the test's title refers to.
    options.Form = TJcampForm::DifDup;
    const std::string text = WriteJcamp(scan, options);

    // A directory named by process id, so parallel runs do not collide.
    const auto dir =
        std::filesystem::temp_directory_path() / ("zq735_sim_sample_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string good = (dir / "film.jdx").string(), cut = (dir / "cut.jdx").string();
    std::ofstream(good, std::ios::binary) << text;
    // The same text cut to half its length.
    std::ofstream(cut, std::ios::binary) << text.substr(0, text.size() / 2);

    TChild child = Spawn({"--sample", good, "--seconds", "0.3"});
    EXPECT_EQ(ReadLine(child.Out, 5000).rfind("/dev/", 0), 0u) << ReadAll(child.Err);
    EXPECT_EQ(WaitExit(child.Pid), 0);
    ::close(child.Out);
    ::close(child.Err);

    TChild refused = Spawn({"--sample", cut, "--seconds", "0.3"});
    const std::string out = ReadAll(refused.Out);
    const std::string err = ReadAll(refused.Err);
    EXPECT_EQ(WaitExit(refused.Pid), 2);
    EXPECT_TRUE(out.empty()) << out;
    // The error names the option, the file and a line number.
    EXPECT_NE(err.find("zq735-sim: --sample: " + cut + ": line "), std::string::npos) << err;
    ::close(refused.Out);
    ::close(refused.Err);
    std::filesystem::remove_all(dir);
}
