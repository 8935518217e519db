#pragma once
// The reference table of the qualification as a text file the user edits:
//
//   # comments and blank lines anywhere
//   ZQ735-QUALIFY 1
//   band 3060.0 1.0 5.0                  reference, tolerance, search half width (cm-1)
//   resolution 2870.0 2849.5 18.0 10.0   maximum at, minimum at (cm-1), least %T difference, half width
//
// The first line that is not a comment names the format and its version; a
// later version is refused rather than half read. Numbers are decimal with
// ".", whatever the locale. Every row is checked against the instrument's
// range and sane limits, so that a damaged or hostile file is refused with
// the line it went wrong on and nothing from it is used.

#include <string>
#include <string_view>

#include "qualify/Qualification.h"

inline constexpr int kQualificationTableVersion = 1;
inline constexpr size_t kMaxQualificationTableBytes = 64 * 1024;
inline constexpr size_t kMaxQualificationTableLine = 1024;
inline constexpr size_t kMaxQualificationBands = 64;
inline constexpr size_t kMaxQualificationResolutionChecks = 16;
// Where the table is kept in the data folder; without it the preset holds.
inline constexpr char kQualificationTableName[] = "qualification-table.txt";

// True and the table, or false with the reason ("第 N 行: ...") and `out` unchanged.
bool ParseQualificationTable(std::string_view text, TQualificationTable& out, std::string& error);
bool ReadQualificationTable(const std::string& path, TQualificationTable& out, std::string& error);

std::string FormatQualificationTable(const TQualificationTable& table);
// Written in one step; 0 or the errno.
int WriteQualificationTable(const std::string& path, const TQualificationTable& table);
