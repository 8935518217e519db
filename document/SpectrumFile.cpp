#include "document/SpectrumFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "fileio/AtomicFile.h"
#include "fileio/RegularFile.h"
#include "text/GbkText.h"

namespace {

constexpr char MagicCurrent[] = "ZQ735FILEv1.1";
constexpr char MagicOlder[] = "ZQ735FILE";
constexpr size_t MagicSize = 20;
constexpr size_t ViewHeaderSize = 20;
constexpr size_t OlderParamsSize = 40;
constexpr size_t DateSize = 12;
constexpr int MaxFileCurves = TSpectrumDocument::SlotCount;
// Far above any scan (4000 -> 400 at the finest speed is 18001 points), far
// below anything that could hurt to allocate.
constexpr int32_t MaxPoints = kMaxCurvePoints;
constexpr size_t MaxFileBytes = 64 << 20;

float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

bool Finite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Reads one descriptor and its values at `pos`; false when the file ends
// early or the record is not sane.
bool StageCurve(std::span<const uint8_t> bytes, size_t& pos, TDocCurve& c)
{
    if (bytes.size() - pos < CurveInfoSize)
        return false;
    c.Info = DeserializeCurveInfo(bytes.data() + pos);
    TerminateCurveInfoStrings(c.Info);
    pos += CurveInfoSize;
    if (!StoredCurveInfoUsable(c.Info))
        return false;
    const size_t valueBytes = static_cast<size_t>(c.Info.PointCount) * 4;
    if (bytes.size() - pos < valueBytes)
        return false;
    c.Values.resize(static_cast<size_t>(c.Info.PointCount));
    for (size_t i = 0; i < c.Values.size(); ++i)
        c.Values[i] = ReadFloat(bytes.data() + pos + 4 * i);
    pos += valueBytes;
    return true;
}

// The record's numbers become the view and the time axis of the graph, and
// are turned into counts there: a damaged record (NaN, or a time drive of
// 1e35 s) is refused with the file rather than overflowing a count later.
bool StoredParamsUsable(const TMeasureParams& p)
{
    for (float v : {p.XStart, p.XEnd, p.YStart, p.YEnd, p.ScanTime, p.CurrentX})
        if (!std::isfinite(v) || std::fabs(v) > 1.0e6f)
            return false;
    return true;
}

void TerminateParams(TMeasureParams& p)
{
    p.BatchNo[sizeof p.BatchNo - 1] = 0;
    p.Note[sizeof p.Note - 1] = 0;
}

void AppendBytes(std::vector<uint8_t>& out, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// The processing history follows the scan date, where a reader of the
// specified layout stops reading: a tag, the length of the text, and the
// text (GBK), one line per step, "curve number<TAB>step". Written only when
// some curve has a history, so files without one stay byte for byte as
// they were. A tail that is not exactly this is ignored, never an error.
constexpr char HistoryTag[8] = {'Z', 'Q', 'H', 'I', 'S', 'T', '1', '\0'};
constexpr size_t HistoryHeaderSize = sizeof HistoryTag + 4;
constexpr size_t MaxHistoryBytes = 1 << 20;
constexpr size_t MaxHistoryLine = 4096;

void AppendHistory(std::vector<uint8_t>& out, const std::vector<const TDocCurve*>& curves)
{
    std::string text;
    for (size_t k = 0; k < curves.size(); ++k)
        for (const std::string& step : curves[k]->History) {
            std::string line = Utf8ToGbk(step);
            std::replace(line.begin(), line.end(), '\n', ' ');
            if (line.size() <= MaxHistoryLine)
                text += std::to_string(k + 1) + "\t" + line + "\n";
        }
    if (text.empty() || text.size() > MaxHistoryBytes)
        return;
    AppendBytes(out, HistoryTag, sizeof HistoryTag);
    const auto n = static_cast<uint32_t>(text.size());
    AppendBytes(out, &n, sizeof n);
    AppendBytes(out, text.data(), text.size());
}

void ReadHistory(std::span<const uint8_t> tail, std::vector<TDocCurve>& curves)
{
    if (tail.size() < HistoryHeaderSize || std::memcmp(tail.data(), HistoryTag, sizeof HistoryTag) != 0)
        return;
    uint32_t n = 0;
    std::memcpy(&n, tail.data() + sizeof HistoryTag, 4);
    if (n > MaxHistoryBytes || n != tail.size() - HistoryHeaderSize)
        return;
    const std::string text(reinterpret_cast<const char*>(tail.data() + HistoryHeaderSize), n);
    std::vector<std::vector<std::string>> history(curves.size());
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab > 2 || line.find_first_not_of("0123456789") != tab)
            return;
        const size_t k = std::stoul(line.substr(0, tab));
        if (k < 1 || k > curves.size())
            return;
        history[k - 1].push_back(GbkToUtf8(line.substr(tab + 1)));
    }
    for (size_t k = 0; k < curves.size(); ++k)
        curves[k].History = std::move(history[k]);
}

// The descriptor as it is written: its count is that of the values.
void AppendCurve(std::vector<uint8_t>& out, const TDocCurve& c)
{
    TCurveInfo info = c.Info;
    info.PointCount = c.Count();
    info.Data = 0;
    AppendBytes(out, SerializeCurveInfo(info).data(), CurveInfoSize);
    AppendBytes(out, c.Values.data(), c.Values.size() * 4);
}

}  // namespace

const char* OpenResultText(int result)
{
    if (result == OpenOk)
        return "";
    return result == OpenUnreadable ? "无法打开文件" : "不是光谱文件";
}

// A descriptor is usable when its counts describe an array the file can hold
// and the segments can view without running past it.
bool StoredCurveInfoUsable(const TCurveInfo& d)
{
    if (d.PointCount < 0 || d.Capacity < 0 || d.PointCount > d.Capacity || d.Capacity > MaxPoints)
        return false;
    if (d.Seg1Count < 0 || d.Seg2Count < 0 || d.Seg1Count > MaxPoints || d.Seg2Count > MaxPoints)
        return false;
    const int32_t segs =
        (d.Seg1Count > 0 && d.Seg2Count > 0) ? d.Seg1Count + d.Seg2Count - 1 : d.Seg1Count + d.Seg2Count;
    if (segs != d.Capacity)
        return false;
    return Finite({d.XLimitMin, d.XLimitMax, d.YLimitMin, d.YLimitMax, d.XViewFrom, d.XViewTo, d.YViewFrom,
                   d.YViewTo, d.XDataFrom, d.XDataTo, d.YDataFrom, d.YDataTo, d.SplitX});
}

int ReadSpectrumBytes(const std::string& path, std::vector<uint8_t>& bytes, bool& opened)
{
    const int err = ReadRegularFile(path, MaxFileBytes, bytes);
    opened = err == 0 || err == EFBIG;
    return err;
}

int ParseSpectrumFile(std::span<const uint8_t> bytes, TSpectrumFileContents& out)
{
    if (bytes.size() < MagicSize + ViewHeaderSize)
        return OpenNotSpectrum;
    const char* magic = reinterpret_cast<const char*>(bytes.data());
    const std::string text(magic, strnlen(magic, MagicSize));
    bool older;
    if (text == MagicCurrent)
        older = false;
    else if (text == MagicOlder)
        older = true;
    else
        return OpenNotSpectrum;

    const uint8_t* h = bytes.data() + MagicSize;
    const TDocView view{ReadFloat(h), ReadFloat(h + 4), ReadFloat(h + 8), ReadFloat(h + 12)};
    int32_t n;
    std::memcpy(&n, h + 16, 4);
    if (n < 0 || n > MaxFileCurves || !Finite({view.XFrom, view.XTo, view.YFrom, view.YTo}))
        return OpenNotSpectrum;

    std::vector<TDocCurve> curves(static_cast<size_t>(n));
    size_t pos = MagicSize + ViewHeaderSize;
    const size_t paramsSize = older ? OlderParamsSize : sizeof(TMeasureParams);
    for (TDocCurve& c : curves) {
        if (bytes.size() - pos < paramsSize)
            return OpenNotSpectrum;
        c.Params = TMeasureParams{};
        std::memcpy(&c.Params, bytes.data() + pos, paramsSize);
        if (older) {
            std::memset(c.Params.BatchNo, 0, sizeof c.Params.BatchNo);
            std::memset(c.Params.Note, 0, sizeof c.Params.Note);
        }
        TerminateParams(c.Params);
        if (!StoredParamsUsable(c.Params))
            return OpenNotSpectrum;
        pos += paramsSize;
        if (!StageCurve(bytes, pos, c))
            return OpenNotSpectrum;
    }

    int16_t d[6] = {-1, -1, -1, -1, -1, -1};
    const size_t left = bytes.size() - pos;
    std::memcpy(d, bytes.data() + pos, std::min(left, DateSize) & ~size_t{1});
    TScanDateTime date{d[0], d[1], d[2], d[3], d[4], d[5]};
    // A damaged date is no date: shown as unknown, never as garbage.
    if (!ScanDateValid(date))
        date = TScanDateTime{};
    if (left > DateSize)
        ReadHistory(bytes.subspan(pos + DateSize), curves);

    out.View = view;
    out.Curves = std::move(curves);
    out.Date = date;
    return OpenOk;
}

int ReadSpectrumFile(const std::string& path, TSpectrumFileContents& out)
{
    std::vector<uint8_t> bytes;
    bool opened = false;
    const int err = ReadSpectrumBytes(path, bytes, opened);
    if (!opened)
        return OpenUnreadable;
    if (err != 0)
        return OpenNotSpectrum;
    return ParseSpectrumFile(bytes, out);
}

bool SerializeSpectrumFile(const TDocView& view, const std::vector<const TDocCurve*>& curves,
                           const TScanDateTime& date, std::vector<uint8_t>& out)
{
    out.clear();
    char magic[MagicSize] = {};
    std::memcpy(magic, MagicCurrent, sizeof MagicCurrent);
    AppendBytes(out, magic, sizeof magic);
    const float v[4] = {view.XFrom, view.XTo, view.YFrom, view.YTo};
    AppendBytes(out, v, sizeof v);
    const auto n = static_cast<int32_t>(curves.size());
    AppendBytes(out, &n, sizeof n);
    for (const TDocCurve* c : curves) {
        if (c->Info.Capacity > MaxPoints || c->Count() > MaxPoints)
            return false;
        AppendBytes(out, &c->Params, sizeof(TMeasureParams));
        AppendCurve(out, *c);
    }
    const int16_t d[6] = {date.Year, date.Month, date.Day, date.Hour, date.Minute, date.Second};
    AppendBytes(out, d, sizeof d);
    AppendHistory(out, curves);
    return true;
}

int WriteSpectrumFile(const std::string& path, const TDocView& view,
                      const std::vector<const TDocCurve*>& curves, TScanDateTime& date)
{
    // The caller's date takes the stamp only once the file is written: a
    // failed save leaves the scan undated, as it was.
    const TScanDateTime stamped = ScanDateSet(date) ? date : ScanDateNow();
    std::vector<uint8_t> out;
    // A full disk or a crash half-way leaves the file that was there.
    if (!SerializeSpectrumFile(view, curves, stamped, out) || WriteFileAtomic(path, out) != 0)
        return -1;
    date = stamped;
    return 0;
}

int WriteSpectrumFile(const std::string& path, TSpectrumDocument& document)
{
    std::vector<const TDocCurve*> curves;
    for (int i = 0; i < TSpectrumDocument::SlotCount; ++i)
        if (const TDocCurve* c = document.At(i))
            curves.push_back(c);
    return WriteSpectrumFile(path, document.View(), curves, document.Date);
}

int ReadSpectrumFile(const std::string& path, TSpectrumDocument& document)
{
    TSpectrumFileContents contents;
    if (const int r = ReadSpectrumFile(path, contents); r != OpenOk)
        return r;
    document.Clear();
    document.SetView(contents.View);
    document.Date = contents.Date;
    // The abscissa changes scale at 2000 cm-1 in a wavenumber scan and
    // nowhere on a time axis, whatever split a record brings: the graph
    // gives every curve of a file the split of the first one's kind, and the
    // document maps abscissas the same way.
    const bool timeDrive = !contents.Curves.empty() && contents.Curves.front().Params.ScanMode == 2;
    for (TDocCurve& c : contents.Curves) {
        c.Info.SplitX = timeDrive ? 0.0f : 2000.0f;
        document.Put(std::move(c));
    }
    return OpenOk;
}

bool ParseHundredLineFile(std::span<const uint8_t> bytes, TDocCurve& out)
{
    if (bytes.size() < sizeof(TMeasureParams))
        return false;
    TDocCurve c;
    std::memcpy(&c.Params, bytes.data(), sizeof c.Params);
    TerminateParams(c.Params);
    size_t pos = sizeof(TMeasureParams);
    if (!StoredParamsUsable(c.Params) || !StageCurve(bytes, pos, c))
        return false;
    out = std::move(c);
    return true;
}

std::vector<uint8_t> SerializeHundredLineFile(const TDocCurve& curve)
{
    std::vector<uint8_t> out;
    AppendBytes(out, &curve.Params, sizeof curve.Params);
    AppendCurve(out, curve);
    return out;
}
