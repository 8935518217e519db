#pragma once
// Spectrum files (*.ir) and the 100 % baseline file (BK100.dat): raw
// little-endian dumps of the records, read and written here for the window
// and the command-line front end alike.
//
// A spectrum file: 20 bytes of magic ("ZQ735FILEv1.1", or "ZQ735FILE" for the
// older layout whose records end after 40 bytes), the view (4 floats) and the
// number of curves (int32), then per curve its measurement record (692
// bytes), its descriptor (220) and its values (4 bytes each), then the scan
// date (6 int16). The baseline file: one record, descriptor and values.
//
// Reading never trusts a count from the file: the whole file is read (within
// a size limit) and every record is checked against what the file holds
// before anything is handed out, so a damaged file changes nothing.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/SpectrumDocument.h"

// What opening a spectrum file gives: the file could not be read at all, or
// it was read and is no spectrum file (or a damaged one).
enum TOpenResult : int { OpenOk = 0, OpenUnreadable = -1, OpenNotSpectrum = -2 };
// The window's and the cli's words for a failed open: "无法打开文件",
// "不是光谱文件"; empty for OpenOk. Any other negative value is taken as a
// file that is no spectrum.
const char* OpenResultText(int result);

// The same checks of a stored descriptor every reader applies: counts that
// fit the curve's capacity rules and finite limits.
bool StoredCurveInfoUsable(const TCurveInfo& info);

// What a spectrum file holds. The curves have no identity yet.
struct TSpectrumFileContents {
    TDocView View;
    std::vector<TDocCurve> Curves;
    TScanDateTime Date;  // not set when the file's is no date
};

// A TOpenResult; `out` is filled only with OpenOk.
int ParseSpectrumFile(std::span<const uint8_t> bytes, TSpectrumFileContents& out);
int ReadSpectrumFile(const std::string& path, TSpectrumFileContents& out);

// The file's bytes. False when a curve holds more values than a file can
// hold: what could not be read back is not written.
bool SerializeSpectrumFile(const TDocView& view, const std::vector<const TDocCurve*>& curves,
                           const TScanDateTime& date, std::vector<uint8_t>& out);
// Writes the file in one step (a failed write leaves the file before whole).
// A date that is not set is stamped with the time of writing and handed back
// only once the file is written. 0, or -1.
int WriteSpectrumFile(const std::string& path, const TDocView& view,
                      const std::vector<const TDocCurve*>& curves, TScanDateTime& date);
// Every curve of the document, in slot order, with its view and date.
int WriteSpectrumFile(const std::string& path, TSpectrumDocument& document);
// Replaces the document's curves, view and date with a file's; the
// document is untouched unless the result is OpenOk.
int ReadSpectrumFile(const std::string& path, TSpectrumDocument& document);

// The baseline file. Parse: false when the file is cut short or its record
// or descriptor is not sane (its values are the caller's to judge).
bool ParseHundredLineFile(std::span<const uint8_t> bytes, TDocCurve& out);
std::vector<uint8_t> SerializeHundredLineFile(const TDocCurve& curve);

// Reads a whole regular file within the size limit of spectrum files: 0, or
// an errno (EFBIG over the limit). `opened` is false for a file that cannot
// be opened or is no regular file (a FIFO or a device would block or never
// end).
int ReadSpectrumBytes(const std::string& path, std::vector<uint8_t>& bytes, bool& opened);
