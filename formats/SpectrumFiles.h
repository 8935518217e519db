#pragma once
// The file work of the window and zq735-cli in one place: what kind a path
// is, reading any file the program takes (its own spectrum files, JCAMP-DX,
// CSV, SPC) with the reason when it cannot, writing the curves out in an open
// format, and telling whether the curves are still those of the last file
// opened or saved. The front ends keep only their dialogs, their messages and
// where the curves go (the graph of the window, a document for the cli).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/ScanDate.h"
#include "document/SpectrumDocument.h"
#include "document/SpectrumFile.h"
#include "formats/Jcamp.h"
#include "formats/Spectrum.h"

// --- kinds ---------------------------------------------------------------------------------

enum class TFileKind { SpectrumFile, Jcamp, Csv, Spc };
// By the name's extension (.ir; .jdx, .dx, .jcamp; .csv, .txt; .spc); other
// names by their first bytes (SPC, binary, only by its extension).
TFileKind FileKindOf(const std::string& path);
// The open format a file is imported as: JCAMP-DX or SPC when FileKindOf
// says so, else CSV, whose reader tells why a file is none.
TFileKind ImportKindOf(const std::string& path);
// The kind a file is read as when the caller takes any spectrum: a spectrum
// file as one, anything else imported (ImportKindOf).
TFileKind ReadKindOf(const std::string& path);

enum class TExportFormat { Jcamp, Csv, Spc };
// By the name's extension: CSV for .csv and .txt, SPC for .spc, JCAMP-DX for
// any other.
TExportFormat ExportFormatOf(const std::string& path);

// --- reading -------------------------------------------------------------------------------

// What a file gave.
struct TSpectraFile {
    TFileKind Kind = TFileKind::SpectrumFile;
    // A spectrum file: its view and its curves, which replace the ones there
    // are (the curves have no identity yet).
    TDocView View;
    std::vector<TDocCurve> Curves;
    // An open-format file: its spectra, which join the ones there are.
    std::vector<TSpectrum> Spectra;
    // The measurement's date: the spectrum file's, or the one the first
    // spectrum names; not set when there is none.
    TScanDateTime Date;
};

// How reading went. A spectrum file fails with its TOpenResult; an
// open-format file with its reader's reason, or, read but refused where it
// was to go, with why its spectra cannot become curves there (`Unfit`).
struct TReadStatus {
    TFileKind Kind = TFileKind::SpectrumFile;
    int Open = OpenOk;
    std::string Error;
    bool Unfit = false;
    // Read, but not all of it taken: what was left out (see KeepWhatFits).
    std::string LeftOut;

    bool Ok() const { return Open == OpenOk && Error.empty() && !Unfit; }
};

// The window's words for a failed read: "无法打开文件" or "不是光谱文件" for a
// spectrum file, "无法导入文件" and the reason for the others.
std::string ReadFailureText(const TReadStatus& status);
std::string ImportFailureText(const std::string& reason);

// Reads the file as the kind given, whatever its name; `out` is filled only
// when the whole file was sound.
TReadStatus ReadSpectraPath(const std::string& path, TFileKind kind, TSpectraFile& out);
// The same as the kind FileKindOf tells.
TReadStatus ReadSpectraPath(const std::string& path, TSpectraFile& out);

// A multifile SPC may hold more spectra than there are free slots: the
// first ones that fit are kept, the rest dropped, and the text returned
// names what was left out (empty when all fit, or when there is no free
// slot at all: then the import is refused as for any other file).
std::string KeepWhatFits(std::vector<TSpectrum>& spectra, int freeSlots);

// Reads the file into a document: a spectrum file replaces its curves, view
// and date; an open-format file's spectra are put into its free slots (into
// an empty document with their date; of an SPC file as many as fit, with
// the status's LeftOut saying what did not). The document is untouched
// unless the status is Ok; the slots filled are added to `addedSlots`.
TReadStatus ReadIntoDocument(TSpectrumDocument& document, const std::string& path, TFileKind kind,
                             std::vector<int>* addedSlots = nullptr);

// --- export --------------------------------------------------------------------------------

// The curves as JCAMP-DX text (one curve as a file of its own, several as one
// compound file), as CSV, or as SPC bytes (several: one multifile); false
// with the reason when none holds points or SPC cannot hold them together.
bool ExportText(const std::vector<TDocCurve>& curves, const TScanDateTime& date, TExportFormat format,
                std::string& text, std::string& error, TJcampForm form = TJcampForm::DifDup);
// The same into a file in the format its name asks for (ExportFormatOf). The
// file is replaced in one step or not at all: a refusal or a failed write
// leaves whatever was there.
bool ExportFile(const std::vector<TDocCurve>& curves, const TScanDateTime& date, const std::string& path,
                std::string& error, TJcampForm form = TJcampForm::DifDup);
// Writes text to a file, replacing it in one step.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

// --- saved or not --------------------------------------------------------------------------

// A curve as a spectrum file keeps it, boiled down: its identity, and a
// digest of its texts, values and measurement record.
struct TCurveKey {
    uint64_t Identity = 0;
    uint64_t Digest = 0;
    friend bool operator==(const TCurveKey&, const TCurveKey&) = default;
};
TCurveKey CurveKeyOf(uint64_t identity, const TCurveInfo& info, std::span<const float> values,
                     const TMeasureParams* params);
TCurveKey CurveKeyOf(const TDocCurve& curve);

// The curves the last open read or the last save wrote. A curve is saved when
// it is one of them, value for value and with its texts and record: a curve
// changed and changed back is saved again, a new curve with the same values
// is not.
class TSavedCurves {
public:
    void Mark(std::vector<TCurveKey> curves) { FSaved = std::move(curves); }
    bool Saved(const TCurveKey& curve) const;

private:
    std::vector<TCurveKey> FSaved;
};
