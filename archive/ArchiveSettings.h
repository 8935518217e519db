#pragma once
// Where the archive is and whether the window archives by itself, kept in
// "ZQ735谱库.ini" in the data folder (beside ZQ735.cfg, whose record has no
// room for it).

#include <string>

#include "archive/Archive.h"

struct TArchiveSettings {
    // Every spectrum saved, scanned to its end or imported in the window
    // goes into the archive.
    bool AutoArchive = true;
    // A SQLite file or a postgresql:// address; empty: the default file.
    std::string Location;
    // 受控模式: spectra archived are recorded in the audit trail, under the
    // user who archived them.
    bool Controlled = false;
    // Failed logins in a row that lock a user (1 to 100).
    int LockoutAfter = kDefaultLockoutAfter;
};

inline constexpr const char* kArchiveSettingsFile = "ZQ735谱库.ini";

TArchiveSettings ReadArchiveSettings(const std::string& dataFolder);
bool WriteArchiveSettings(const std::string& dataFolder, const TArchiveSettings& settings,
                          std::string& error);

// The archive a program uses: `given` (--archive) when not empty, else
// $ZQ735_ARCHIVE, else the settings' location, else "ZQ735谱库.sqlite" in
// the data folder.
std::string EffectiveArchiveLocation(const std::string& dataFolder, const std::string& given);
