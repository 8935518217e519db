/*
 * Writes and reads the remembered-parameters file. Serialising lays down a zero-filled buffer,
 * then the header text, the raw record bytes and a little-endian byte sum. Parsing rejects a wrong
 * size, a wrong header or a wrong sum before it copies the record, and then accepts the record
 * only if ParamsUsable does.
 */
#include "acquisition/RememberedParams.h"

#include <cmath>
#include <cstring>

namespace {

constexpr char kHeader[] = "ZQ735 Params 1";
constexpr int kHeaderSize = 16;
constexpr int kRecordSize = static_cast<int>(sizeof(TMeasureParams));
constexpr int kSumOffset = kHeaderSize + kRecordSize;

std::uint32_t Sum(const std::uint8_t* bytes, int n)
{
    // A plain byte sum, wrapping modulo 2^32.
    std::uint32_t s = 0;
    for (int i = 0; i < n; ++i)
        s += bytes[i];
    return s;
}

bool Finite(float v)
{
    return std::isfinite(v);
}

bool Terminated(const char* text, std::size_t size)
{
    return std::memchr(text, 0, size) != nullptr;
}

}  // namespace

// The header text, with its NUL, fits in its 16 bytes. The file size constant matches header +
// record + sum, so the record is sizeof(TMeasureParams) bytes.
static_assert(sizeof(kHeader) <= kHeaderSize);
static_assert(kRememberedParamsFileSize == kSumOffset + 4);

std::vector<std::uint8_t> SerializeRememberedParams(const TMeasureParams& p)
{
    // The vector starts zeroed, so the header bytes after the text's NUL are zero.
    std::vector<std::uint8_t> bytes(kRememberedParamsFileSize, 0);
    std::memcpy(bytes.data(), kHeader, sizeof kHeader);
    std::memcpy(bytes.data() + kHeaderSize, &p, kRecordSize);
    const std::uint32_t sum = Sum(bytes.data(), kSumOffset);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(kSumOffset + i)] = static_cast<std::uint8_t>(sum >> (8 * i));
    return bytes;
}

std::optional<TMeasureParams> ParseRememberedParams(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() != static_cast<std::size_t>(kRememberedParamsFileSize))
        return std::nullopt;
    // Only the text and its NUL are compared here. The padding after them is covered by the
    // checksum alone.
    if (std::memcmp(bytes.data(), kHeader, sizeof kHeader) != 0)
        return std::nullopt;
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= std::uint32_t{bytes[static_cast<std::size_t>(kSumOffset + i)]} << (8 * i);
    if (stored != Sum(bytes.data(), kSumOffset))
        return std::nullopt;
    TMeasureParams p;
    std::memcpy(&p, bytes.data() + kHeaderSize, kRecordSize);
    if (!ParamsUsable(p))
        return std::nullopt;
    return p;
}

bool ParamsUsable(const TMeasureParams& p)
{
    // Each setting must lie within its table: Mode 0–2, Speed 0–4, Slit 1–5, Response 0–3,
    // ScanMode 0–2, and 1 to 20 scans.
    if (p.Mode > 2 || p.Speed > 4 || p.Slit < 1 || p.Slit > 5 || p.Response > 3 || p.ScanMode > 2)
        return false;
    if (p.ScanCount < 1 || p.ScanCount > 20)
        return false;
    if (!Finite(p.XStart) || !Finite(p.XEnd) || !Finite(p.YStart) || !Finite(p.YEnd) || !Finite(p.ScanTime))
        return false;
    if (p.ScanTime < 0.0f || p.ScanTime > static_cast<float>(kMaxCurvePoints))
        return false;
    if (p.ScanMode == 2) {
        // A time drive must ascend within 0 to ScanTime. A wavenumber scan must descend, with
        // XStart at most 4000 and XEnd at least 400, so 4000 to 400 is accepted and 400 to 4000 is
        // not.
        if (p.XStart < 0.0f || p.XEnd > p.ScanTime || !(p.XStart < p.XEnd))
            return false;
    } else if (p.XEnd < 400.0f || p.XStart > 4000.0f || !(p.XEnd < p.XStart)) {
        return false;
    }
    // Y must ascend, within ±4 in Mode 1 or ±400 otherwise.
    const float yLimit = p.Mode == 1 ? 4.0f : 400.0f;
    if (p.YStart < -yLimit || p.YEnd > yLimit || !(p.YStart < p.YEnd))
        return false;
    // Both texts must contain a NUL within their arrays, so reading them as C strings stays inside
    // the record.
    return Terminated(p.BatchNo, sizeof p.BatchNo) && Terminated(p.Note, sizeof p.Note);
}
