#pragma once
// The operator's last measurement parameters, kept between runs in a small
// file of their own in the data folder ("ZQ735.par"), so that a restart does
// not silently fall back to the defaults. The record is the 692-byte
// measurement parameter record as the spectrum files hold it, framed by a
// header text and a checksum:
//
//   offset  size  content
//   0       16    "ZQ735 Params 1" and NULs
//   16      692   the record (TMeasureParams)
//   708     4     sum of bytes 0..707, u32 little-endian
//
// A file that is not exactly that, or whose record holds a setting the
// parameter dialog cannot give, is not taken: the defaults stay.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/MeasureParams.h"

inline constexpr const char* kRememberedParamsFileName = "ZQ735.par";
inline constexpr int kRememberedParamsFileSize = 16 + 692 + 4;

std::vector<std::uint8_t> SerializeRememberedParams(const TMeasureParams& p);
std::optional<TMeasureParams> ParseRememberedParams(const std::vector<std::uint8_t>& bytes);
// Settings within their tables, numbers finite, ranges ordered within the
// instrument's (400 ... 4000 cm-1; a time drive within its duration), texts
// ended by their NUL.
bool ParamsUsable(const TMeasureParams& p);
