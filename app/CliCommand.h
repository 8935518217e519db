#pragma once
// The file commands of zq735-cli (those that need no instrument) live in
// files of their own, app/cli_*.cpp, and announce themselves here, so that
// each stays beside the library functions it calls and the front end's
// argument loop does not grow with every one of them.
//
// A file command takes the words after its name and returns the exit status:
// 0 success, 1 an operation the data refused, 2 bad arguments or a bad file.
// It writes results to standard output and messages to standard error.

#include <memory>
#include <string>
#include <vector>

#include "document/ScanDate.h"
#include "document/SpectrumDocument.h"

class TApparaZQ735;
struct TScanDateTime;

class TArchive;

namespace cli {

constexpr int ExitOk = 0;
constexpr int ExitRefused = 1;
constexpr int ExitUsage = 2;

struct TFileCommand {
    const char* Name;
    // Its lines of the --help text, each ending in a newline.
    const char* Usage;
    int (*Run)(const std::vector<std::string>& args);
};

// For a namespace-scope initialiser in the command's own file:
//   const bool Registered = cli::Register({"peaks", "...", &RunPeaks});
bool Register(const TFileCommand& command);
const std::vector<TFileCommand>& FileCommands();
const TFileCommand* FindFileCommand(const std::string& name);

// Whole-text number parsing shared by every command of zq735-cli: decimal
// with "." whatever the locale, finite, no hexadecimal, no blanks.
bool ParseNumber(const std::string& s, double& v);
bool ParseInt(const std::string& s, int lo, int hi, int& v);

// Opens a spectrum file into `model` as the window does: ExitOk, or ExitUsage
// with the window's words and the path on standard error (after `command`,
// when one is given).
int OpenSpectrum(TApparaZQ735& model, const std::string& path, TScanDateTime& date,
                 const char* command = nullptr);
// The same into a document, for the commands that need no picture.
int OpenDocument(TSpectrumDocument& document, const std::string& path, const char* command = nullptr);
// The n-th curve (1-based, in slot order) of a spectrum file or of a file
// to import, with the file's scan date: ExitOk, or ExitUsage with the reason
// on standard error.
int ReadCurve(const std::string& path, int n, TDocCurve& curve, TScanDateTime& date, const char* command);
// The words of a failed open on standard error; ExitUsage.
int OpenFailed(int result, const std::string& path, const char* command);

// Where the archive is: --archive, else ZQ735_ARCHIVE, else the archive
// settings of the data folder, else the default file there.
void SetArchiveLocation(const std::string& location);
std::string ArchiveLocation();
// The archive there, its audit rows naming this process's system account in
// 受控模式; null after saying why on standard error.
std::unique_ptr<TArchive> OpenArchive();

// zq735-cli qualify on a spectrum file (app/cli_qualify.cpp): the words after
// "qualify" less the connection's; `instrument` says where the film was just
// measured, empty for a saved scan. The instrument path of zq735_cli_main.cpp
// scans the film and hands the file here.
int RunQualify(const std::vector<std::string>& args, const std::string& instrument);
// The reference table those words name (or the data folder's) checked before
// the film is measured, so that a damaged table costs no scan: ExitOk, or
// ExitUsage with the reason on standard error.
int CheckQualifyTable(const std::vector<std::string>& args);
// Who the audit trail names for what is done from here while nobody has
// logged in: the system account of this process ("系统账户:NAME").
std::string SystemAccount();

}  // namespace cli
