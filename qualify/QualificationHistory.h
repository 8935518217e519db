#pragma once
// The history of qualifications: every check of every run, one CSV row each,
// in a file of the data folder that each run rewrites in one step with its
// rows added. It shows how the instrument's wavenumber scale drifts between
// services.
//
//   日期,来源,总结论,项目,参考,测得,偏差,限度,结果
//   2026-12-13 23:50:00,/data/ps.ir,合格,波数,3060.0,3060.12,0.12,1.0,合格
//   2026-12-13 23:50:00,/data/ps.ir,合格,分辨率,2870.0/2849.5,56.30,,18.0,合格
//
// A band not found has empty 测得 and 偏差. Fields holding a comma or a quote
// are quoted as CSV quotes them. A file that is not this, row by row, is
// refused with the line it went wrong on and is never rewritten.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qualify/Qualification.h"

inline constexpr size_t kMaxQualificationHistoryBytes = 16 * 1024 * 1024;
inline constexpr size_t kMaxQualificationHistoryLine = 8192;
inline constexpr char kQualificationHistoryName[] = "qualification-history.csv";

struct THistoryRow {
    std::string Date;  // "YYYY-MM-DD HH:MM:SS"
    std::string Source;
    bool RunPass = false;
    bool Band = true;                 // 波数 (a band position) or 分辨率 (a resolution check)
    std::string Reference;            // "3060.0", "2870.0/2849.5"
    std::optional<double> Found;      // the band's position, or the %T difference
    std::optional<double> Deviation;  // bands only
    double Limit = 0;                 // the tolerance, or the least difference
    bool Pass = false;
};

std::vector<THistoryRow> HistoryRows(const TQualificationResult& result, const std::string& date,
                                     const std::string& source);

bool ParseQualificationHistory(std::string_view text, std::vector<THistoryRow>& out, std::string& error);
// A missing file is an empty history.
bool ReadQualificationHistory(const std::string& path, std::vector<THistoryRow>& out, std::string& error);
std::string FormatQualificationHistory(const std::vector<THistoryRow>& rows);
// The file's rows and `rows` after them, written in one step. False with the
// reason when the file there cannot be read as a history (it is left as it
// is) or cannot be written.
bool AppendQualificationHistory(const std::string& path, const std::vector<THistoryRow>& rows,
                                std::string& error);

// One band's positions over the runs, oldest first, and how far it moved
// from the first run to the last.
struct TBandDrift {
    std::string Reference;
    std::vector<std::pair<std::string, double>> Found;  // date, position
    double Drift = 0;                                   // last - first
};
std::vector<TBandDrift> BandDrifts(const std::vector<THistoryRow>& rows);
