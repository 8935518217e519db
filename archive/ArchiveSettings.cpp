/*
 * Reads and writes the archive settings in an INI file inside the data folder, and works out which
 * archive location a program uses. Reading reports no error: missing values, and a lockout value
 * that is not a number or is out of range, fall back to defaults.
 */
#include "archive/ArchiveSettings.h"

#include <QDir>
#include <QSettings>

#include "archive/Archive.h"

namespace {
QString PathIn(const std::string& dataFolder)
{
    return QDir(QString::fromStdString(dataFolder)).filePath(QString::fromUtf8(kArchiveSettingsFile));
}
}  // namespace

TArchiveSettings ReadArchiveSettings(const std::string& dataFolder)
{
    // QSettings reads INI with its own bounded parser; a damaged file gives
    // the defaults.
    const QSettings s(PathIn(dataFolder), QSettings::IniFormat);
    TArchiveSettings out;
    out.AutoArchive = s.value("archive/auto", true).toBool();
    // Whitespace around the location is trimmed, so a value of only spaces counts as empty.
    out.Location = s.value("archive/location").toString().trimmed().toStdString();
    out.Controlled = s.value("archive/controlled", false).toBool();
    bool number = false;
    const int lockout = s.value("archive/lockout_after", kDefaultLockoutAfter).toInt(&number);
    // toInt's flag rejects non-numbers; "abc", "0" and "250" all give kDefaultLockoutAfter.
    out.LockoutAfter = number && lockout >= 1 && lockout <= 100 ? lockout : kDefaultLockoutAfter;
    return out;
}

bool WriteArchiveSettings(const std::string& dataFolder, const TArchiveSettings& settings, std::string& error)
{
    QSettings s(PathIn(dataFolder), QSettings::IniFormat);
    s.setValue("archive/auto", settings.AutoArchive);
    s.setValue("archive/location", QString::fromStdString(settings.Location));
    s.setValue("archive/controlled", settings.Controlled);
    s.setValue("archive/lockout_after", settings.LockoutAfter);
    // QSettings replaces the file in one step (a temporary file renamed).
    s.sync();
    // The status after sync shows whether the file could be written; the error names the file's
    // full path.
    if (s.status() != QSettings::NoError) {
        error = "无法存储谱库设置 " + PathIn(dataFolder).toStdString();
        return false;
    }
    return true;
}

std::string EffectiveArchiveLocation(const std::string& dataFolder, const std::string& given)
{
    if (!given.empty())
        return given;
    // An environment variable that is set but empty counts as unset.
    if (const QByteArray env = qgetenv("ZQ735_ARCHIVE"); !env.isEmpty())
        return env.toStdString();
    // The settings file is read afresh on each call.
    if (std::string l = ReadArchiveSettings(dataFolder).Location; !l.empty())
        return l;
    // The data folder is created only in this default case, so that the file can be made there;
    // mkpath's result is not checked.
    QDir().mkpath(QString::fromStdString(dataFolder));
    return QDir(QString::fromStdString(dataFolder)).filePath(TArchive::DefaultFileName).toStdString();
}
