/*
 * Decides a path's format and routes reading, importing and exporting through the matching codec.
 * FileKindOf goes by the extension and otherwise looks at the first bytes. ReadSpectraPath reads
 * the program's own file into curves, or an open format into spectra. ReadIntoDocument adds the
 * result to a document and trims SPC multifiles to the free slots. ExportText and ExportFile turn
 * curves into spectra and write the chosen format in one step. CurveKeyOf hashes a curve's texts,
 * point count, values and record, so TSavedCurves can tell whether a curve matches a saved one.
 */
#include "formats/SpectrumFiles.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <fstream>

#include "fileio/AtomicFile.h"
#include "fileio/RegularFile.h"
#include "formats/Csv.h"
#include "formats/Spc.h"
#include "formats/SpectrumCurves.h"

namespace {

std::string ExtensionOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // Only '/' separates folders here; a dot inside a folder name ("a.b/c") gives no extension.
    // The result is lower-cased.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string e = path.substr(dot + 1);
    for (char& c : e)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// FNV-1a.
class TDigest {
public:
    void Add(const void* data, std::size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i)
            FHash = (FHash ^ b[i]) * 1099511628211ull;
    }
    uint64_t Value() const { return FHash; }

private:
    uint64_t FHash = 1469598103934665603ull;
};

}  // namespace

TFileKind FileKindOf(const std::string& path)
{
    const std::string e = ExtensionOf(path);
    if (e == "ir")
        return TFileKind::SpectrumFile;
    if (e == "jdx" || e == "dx" || e == "jcamp")
        return TFileKind::Jcamp;
    if (e == "csv" || e == "txt")
        return TFileKind::Csv;
    if (e == "spc")
        return TFileKind::Spc;
    // A path that is not a regular file is handed to the CSV reader, which reports why.
    if (!IsRegularFile(path))
        return TFileKind::Csv;  // refused by its reader with the reason
    std::ifstream in(path, std::ios::binary);
    char head[32] = {};
    // At most 31 bytes are read; gcount gives how many arrived for a short file.
    in.read(head, sizeof head - 1);
    const std::string h(head, static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (h.rfind("ZQ735FILE", 0) == 0)
        return TFileKind::SpectrumFile;
    // Leading blanks and byte-order-mark bytes are skipped; "##" then marks JCAMP-DX, and anything
    // else is taken as CSV.
    const std::size_t first = h.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return first != std::string::npos && h.compare(first, 2, "##") == 0 ? TFileKind::Jcamp : TFileKind::Csv;
}

TFileKind ImportKindOf(const std::string& path)
{
    const TFileKind kind = FileKindOf(path);
    // Every kind but JCAMP and SPC, the program's own files included, is imported as CSV.
    return kind == TFileKind::Jcamp || kind == TFileKind::Spc ? kind : TFileKind::Csv;
}

TFileKind ReadKindOf(const std::string& path)
{
    return FileKindOf(path) == TFileKind::SpectrumFile ? TFileKind::SpectrumFile : ImportKindOf(path);
}

TExportFormat ExportFormatOf(const std::string& path)
{
    const std::string e = ExtensionOf(path);
    if (e == "spc")
        return TExportFormat::Spc;
    // Any extension other than spc, csv or txt exports as JCAMP-DX.
    return e == "csv" || e == "txt" ? TExportFormat::Csv : TExportFormat::Jcamp;
}

std::string ImportFailureText(const std::string& reason)
{
    return "无法导入文件\n" + reason;
}

std::string ReadFailureText(const TReadStatus& status)
{
    // Success gives empty text; the program's own files report through OpenResultText, and the
    // others with the import heading.
    if (status.Ok())
        return std::string();
    if (status.Kind == TFileKind::SpectrumFile)
        return OpenResultText(status.Open);
    return ImportFailureText(status.Error);
}

TReadStatus ReadSpectraPath(const std::string& path, TFileKind kind, TSpectraFile& out)
{
    TReadStatus status;
    status.Kind = kind;
    TSpectraFile file;
    file.Kind = kind;
    if (kind == TFileKind::SpectrumFile) {
        TSpectrumFileContents contents;
        status.Open = ReadSpectrumFile(path, contents);
        if (status.Open != OpenOk)
            return status;
        file.View = contents.View;
        file.Curves = std::move(contents.Curves);
        file.Date = contents.Date;
    } else {
        const bool read = kind == TFileKind::Jcamp ? ReadJcampAllFile(path, file.Spectra, status.Error)
                          : kind == TFileKind::Spc ? ReadSpcFile(path, file.Spectra, status.Error)
                                                   : ReadCsvFile(path, file.Spectra, status.Error);
        // A reader that succeeds with no spectra still fails, with a generic message when it gave
        // none.
        if (!read || file.Spectra.empty()) {
            if (status.Error.empty())
                status.Error = path + ": no spectrum in the file";
            return status;
        }
        // The document date comes from the first spectrum's LongDate.
        file.Date = ScanDateOfLongDate(file.Spectra.front().LongDate);
    }
    // out is replaced only on success.
    out = std::move(file);
    return status;
}

TReadStatus ReadSpectraPath(const std::string& path, TSpectraFile& out)
{
    return ReadSpectraPath(path, FileKindOf(path), out);
}

std::string KeepWhatFits(std::vector<TSpectrum>& spectra, int freeSlots)
{
    const std::size_t total = spectra.size();
    // Nothing is trimmed when all fit or no slot is free; the add that follows then refuses them.
    if (freeSlots <= 0 || total <= static_cast<std::size_t>(freeSlots))
        return std::string();
    const std::size_t kept = static_cast<std::size_t>(freeSlots);
    std::string text = "文件中有 " + std::to_string(total) + " 条谱线，只有 " + std::to_string(kept) +
                       " 个空位：导入了前 " + std::to_string(kept) + " 条，未导入第 " +
                       std::to_string(kept + 1) +
                       (total > kept + 1 ? " 至第 " + std::to_string(total) : std::string()) + " 条（";
    // Up to five titles of the left-out spectra are listed, then an ellipsis: with 10 spectra and
    // 3 slots, spectra 4 to 8 are named.
    for (std::size_t k = kept; k < total; ++k) {
        if (k > kept + 4) {
            text += "……";
            break;
        }
        text += (k > kept ? "、" : "") + spectra[k].Title;
    }
    spectra.resize(kept);
    return text + "）";
}

TReadStatus ReadIntoDocument(TSpectrumDocument& document, const std::string& path, TFileKind kind,
                             std::vector<int>* addedSlots)
{
    if (kind == TFileKind::SpectrumFile) {
        // The document's own codec: it gives the curves the split the graph would.
        TReadStatus status;
        // Own files go straight into the document; every occupied slot is then reported as added.
        status.Open = ReadSpectrumFile(path, document);
        if (status.Open == OpenOk && addedSlots != nullptr)
            for (int slot = 0; slot < TSpectrumDocument::SlotCount; ++slot)
                if (document.At(slot) != nullptr)
                    addedSlots->push_back(slot);
        return status;
    }
    TSpectraFile file;
    TReadStatus status = ReadSpectraPath(path, kind, file);
    if (!status.Ok())
        return status;
    const bool wasEmpty = document.Count() == 0;
    // Only SPC multifiles are trimmed; other formats holding too many spectra are refused by the
    // add below.
    if (kind == TFileKind::Spc)
        status.LeftOut = KeepWhatFits(file.Spectra, TSpectrumDocument::SlotCount - document.Count());
    // A file holding what no spectrum file can (too many points or curves,
    // abscissas beyond any scale) is refused whole.
    if (!AddSpectraToDocument(document, file.Spectra, status.Error, addedSlots)) {
        status.Unfit = true;
        return status;
    }
    // The file's date is taken only when the document held no curves before.
    if (wasEmpty)
        document.Date = file.Date;
    return status;
}

bool ExportText(const std::vector<TDocCurve>& curves, const TScanDateTime& date, TExportFormat format,
                std::string& text, std::string& error, TJcampForm form)
{
    // Curves without points are left out; if none is left there is nothing to export.
    const std::vector<TSpectrum> spectra = SpectraOfCurves(curves);
    if (spectra.empty()) {
        error = "no spectrum to export";
        return false;
    }
    if (format == TExportFormat::Csv) {
        text = WriteCsv(spectra);
        return true;
    }
    if (format == TExportFormat::Spc) {
        TSpcWriteOptions o;
        o.LongDate = LongDateOf(date);
        return WriteSpc(spectra, o, text, error);
    }
    TJcampWriteOptions o;
    o.Form = form;
    o.LongDate = LongDateOf(date);
    text = WriteJcamp(spectra, o);
    return true;
}

bool ExportFile(const std::vector<TDocCurve>& curves, const TScanDateTime& date, const std::string& path,
                std::string& error, TJcampForm form)
{
    std::string text;
    // The file is written only once the whole text has been built.
    return ExportText(curves, date, ExportFormatOf(path), text, error, form) &&
           WriteTextFile(path, text, error);
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error)
{
    // Replaced in one step: an export onto a full disk keeps the older file.
    if (WriteFileAtomic(path, text.data(), text.size()) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

TCurveKey CurveKeyOf(uint64_t identity, const TCurveInfo& info, std::span<const float> values,
                     const TMeasureParams* params)
{
    TDigest d;
    // Name ... YUnit: the texts a spectrum file keeps beside the values.
    d.Add(info.Name, offsetof(TCurveInfo, PointCount));
    d.Add(&info.PointCount, sizeof info.PointCount);
    d.Add(values.data(), values.size_bytes());
    // Without a record the parameters are left out, so keys made with and without one differ.
    if (params != nullptr)
        d.Add(params, sizeof *params);
    return {identity, d.Value()};
}

TCurveKey CurveKeyOf(const TDocCurve& curve)
{
    return CurveKeyOf(curve.Identity, curve.Info, curve.Values, &curve.Params);
}

bool TSavedCurves::Saved(const TCurveKey& curve) const
{
    // A linear search, comparing identity and digest together.
    return std::find(FSaved.begin(), FSaved.end(), curve) != FSaved.end();
}
