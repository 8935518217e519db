/*
 * Turns files on disk into archived spectra: a file is parsed into curves and hashed, and then
 * each curve is added to the archive, and optionally to a library, with one source record naming
 * the file and its hash. The folder scan picks the files it accepts by suffix.
 */
#include "archive/ArchiveFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "formats/SpectrumCurves.h"
#include "formats/SpectrumFiles.h"

bool Sha256OfFile(const std::string& path, std::string& hex, std::string& error)
{
    QFile f(QString::fromStdString(path));
    QCryptographicHash h(QCryptographicHash::Sha256);
    // This fails both when the file cannot be opened and when reading it stops partway; hex is
    // left untouched on failure.
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f)) {
        error = "无法读取文件 " + path;
        return false;
    }
    hex = h.result().toHex().toStdString();
    return true;
}

bool ArchiveFile(TArchive& archive, const std::string& path, const TArchiveSource& where, int64_t library,
                 std::vector<TArchivedSpectrum>& out, std::string& error)
{
    const TFileKind kind = ReadKindOf(path);
    TSpectraFile file;
    const TReadStatus status = ReadSpectraPath(path, kind, file);
    if (!status.Ok()) {
        // Spectrum files get the reader's own failure text; other formats pass on the status
        // message as it is.
        error = kind == TFileKind::SpectrumFile ? ReadFailureText(status) : status.Error;
        return false;
    }
    std::vector<TDocCurve> curves = std::move(file.Curves);
    // Only formats other than spectrum files have their spectra turned into curves here; a
    // spectrum file already holds them in file.Curves.
    if (kind != TFileKind::SpectrumFile &&
        !CurvesOfSpectra(file.Spectra, static_cast<int>(file.Spectra.size()), curves, error))
        return false;
    // One curve for each spectrum, in order: the titles go with them.
    std::vector<std::string> titles(curves.size());
    // The loop is bounded by both sizes, so spectra without a curve are skipped and curves without
    // a spectrum keep an empty title.
    for (size_t i = 0; i < file.Spectra.size() && i < curves.size(); ++i)
        titles[i] = file.Spectra[i].Title;
    TArchiveSource source = where;
    // The absolute path is stored so that the record does not depend on the working directory.
    source.File = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
    // Hashing comes after parsing but before the first Add, so a file that cannot be hashed stores
    // nothing.
    if (!Sha256OfFile(path, source.Sha256, error))
        return false;
    for (size_t i = 0; i < curves.size(); ++i) {
        // The one source is reused: File and Sha256 are shared by every spectrum of the file, and
        // only Title changes per curve.
        source.Title = titles[i];
        TArchivedSpectrum a;
        // A failure here or in AddToLibrary returns at once; spectra already added stay in the
        // archive, while out holds only those that finished both steps.
        if (!archive.Add(curves[i], file.Date, source, a.Id, error))
            return false;
        a.Name = ArchivedName(curves[i], source);
        if (library != 0 && !archive.AddToLibrary(library, a.Id, error))
            return false;
        out.push_back(std::move(a));
    }
    return true;
}

bool ArchivableFiles(const std::string& folder, std::vector<std::string>& paths, std::string& error)
{
    const QDir dir(QString::fromStdString(folder));
    if (!dir.exists() || !dir.isReadable()) {
        error = "无法读取文件夹 " + folder;
        return false;
    }
    // Only plain files are listed, sorted by name; suffix() is the part after the last dot and is
    // lowercased, so "a.JDX" is taken and "a.jdx.bak" is not.
    const QStringList all = dir.entryList(QDir::Files, QDir::Name);
    // paths is cleared only once the folder is known to be readable; on failure it keeps its old
    // contents.
    paths.clear();
    for (const QString& n : all) {
        const QString suffix = QFileInfo(n).suffix().toLower();
        if (suffix == "ir" || suffix == "jdx" || suffix == "dx" || suffix == "jcamp" || suffix == "csv" ||
            suffix == "spc")
            paths.push_back(dir.filePath(n).toStdString());
    }
    return true;
}
