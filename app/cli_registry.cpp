#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "acquisition/ApparaZQ735.h"
#include "acquisition/SysConfig.h"
#include "app/CliCommand.h"
#include "archive/Archive.h"
#include "archive/ArchiveSettings.h"
#include "document/SpectrumFile.h"
#include "formats/SpectrumFiles.h"

namespace cli {

namespace {
// A function-local table: the commands register from static initialisers of
// other files, whose order against this file's is not defined.
std::vector<TFileCommand>& Table()
{
    static std::vector<TFileCommand> table;
    return table;
}
}  // namespace

bool Register(const TFileCommand& command)
{
    Table().push_back(command);
    return true;
}

const std::vector<TFileCommand>& FileCommands()
{
    return Table();
}

const TFileCommand* FindFileCommand(const std::string& name)
{
    for (const TFileCommand& c : Table())
        if (name == c.Name)
            return &c;
    return nullptr;
}

bool ParseNumber(const std::string& s, double& v)
{
    // from_chars reads the C locale's "." whatever the environment's locale
    // (QGuiApplication adopts it, and strtod would then want a comma), and it
    // reads decimal only: "0x10", "inf" and "nan" are not numbers here.
    const char* first = s.data();
    const char* const last = s.data() + s.size();
    if (last - first > 1 && *first == '+' && first[1] != '-')
        ++first;
    double d = 0.0;
    const auto [end, ec] = std::from_chars(first, last, d, std::chars_format::general);
    if (first == last || ec != std::errc() || end != last || !std::isfinite(d))
        return false;
    v = d;
    return true;
}

bool ParseInt(const std::string& s, int lo, int hi, int& v)
{
    double d;
    if (!ParseNumber(s, d) || d != static_cast<int>(d) || d < lo || d > hi)
        return false;
    v = static_cast<int>(d);
    return true;
}

int OpenSpectrum(TApparaZQ735& model, const std::string& path, TScanDateTime& date, const char* command)
{
    TSpectraFile file;
    const TReadStatus status = ReadSpectraPath(path, TFileKind::SpectrumFile, file);
    if (!status.Ok())
        return OpenFailed(status.Open, path, command);
    model.LoadCurves(file.View, file.Curves);
    date = file.Date;
    return ExitOk;
}

int OpenDocument(TSpectrumDocument& document, const std::string& path, const char* command)
{
    const TReadStatus status = ReadIntoDocument(document, path, TFileKind::SpectrumFile);
    return status.Ok() ? ExitOk : OpenFailed(status.Open, path, command);
}

int OpenFailed(int result, const std::string& path, const char* command)
{
    std::fprintf(stderr, "zq735-cli: %s%s%s %s\n", command != nullptr ? command : "",
                 command != nullptr ? ": " : "", OpenResultText(result), path.c_str());
    return ExitUsage;
}

namespace {
std::string& ArchiveOverride()
{
    static std::string location;
    return location;
}
}  // namespace

void SetArchiveLocation(const std::string& location)
{
    ArchiveOverride() = location;
}

std::string ArchiveLocation()
{
    return EffectiveArchiveLocation(DataFolder().toStdString(), ArchiveOverride());
}

std::unique_ptr<TArchive> OpenArchive()
{
    std::string error;
    std::unique_ptr<TArchive> archive = TArchive::Open(ArchiveLocation(), error);
    if (!archive)
        std::fprintf(stderr, "zq735-cli: %s\n", error.c_str());
    else if (ReadArchiveSettings(DataFolder().toStdString()).Controlled)
        archive->SetAuditUser(SystemAccount());
    return archive;
}

std::string SystemAccount()
{
    // The password database, not $USER: the environment is the caller's to set.
    const passwd* pw = ::getpwuid(::geteuid());
    return "系统账户:" +
           (pw != nullptr && pw->pw_name != nullptr ? std::string(pw->pw_name) : std::to_string(::geteuid()));
}

int ReadCurve(const std::string& path, int n, TDocCurve& curve, TScanDateTime& date, const char* command)
{
    TSpectrumDocument doc;
    const TFileKind kind = ReadKindOf(path);
    const TReadStatus status = ReadIntoDocument(doc, path, kind);
    if (!status.Ok()) {
        if (kind == TFileKind::SpectrumFile)
            return OpenFailed(status.Open, path, command);
        std::fprintf(stderr, "zq735-cli: %s: %s\n", command, status.Error.c_str());
        return ExitUsage;
    }
    const int slot = doc.NthSlot(n);
    if (slot < 0) {
        std::fprintf(stderr, "zq735-cli: %s: %s has no curve %d\n", command, path.c_str(), n);
        return ExitUsage;
    }
    curve = *doc.At(slot);
    date = doc.Date;
    return ExitOk;
}

}  // namespace cli
