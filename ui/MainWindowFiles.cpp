// The main window's open formats (JCAMP-DX, CSV, SPC): "导入…" and "导出…" in the file menu,
// files dropped on the window and files named on the command line. Reading
// and writing are the file work of formats/SpectrumFiles, the same that
// zq735-cli runs; here are the dialogs and the graph the curves go into.

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "acquisition/ModelSpectra.h"
#include "formats/SpectrumFiles.h"
#include "plot/SpGraph735.h"
#include "ui/ArchivePresenter.h"
#include "ui/MainWindow.h"
#include "ui/Messages.h"
#include "ui/PlotWidget.h"

namespace {

const QString kJcampFilter = QStringLiteral("JCAMP-DX (*.jdx *.dx *.jcamp)");
const QString kCsvFilter = QStringLiteral("CSV (*.csv *.txt)");
const QString kSpcFilter = QStringLiteral("SPC (*.spc)");

// The extension a name takes when it has none, by the filter chosen.
QString SuffixOfFilter(const QString& filter)
{
    // Any filter other than CSV or SPC, JCAMP included, gives "jdx".
    return filter == kCsvFilter   ? QStringLiteral("csv")
           : filter == kSpcFilter ? QStringLiteral("spc")
                                  : QStringLiteral("jdx");
}

bool Droppable(const QString& path)
{
    // The extension is compared without regard to case, so "A.JDX" is accepted, but ".jcamp" is
    // not, although the import dialog offers it.
    const QString e = QFileInfo(path).suffix().toLower();
    return e == QLatin1String("ir") || e == QLatin1String("jdx") || e == QLatin1String("dx") ||
           e == QLatin1String("csv") || e == QLatin1String("spc");
}

QStringList LocalDroppableFiles(const QMimeData* data)
{
    QStringList paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    // One non-local or undroppable URL rejects the whole drop, and an empty list comes back.
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || !Droppable(url.toLocalFile()))
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

}  // namespace

void TForm1::OnImport()
{
    if (!FModel)
        return;
    // Several existing files can be chosen, and each one goes through OpenOrImportFile.
    QFileDialog dialog(this, QStringLiteral("导入"), QDir::currentPath(),
                       kJcampFilter + QStringLiteral(";;") + kCsvFilter + QStringLiteral(";;") + kSpcFilter +
                           QStringLiteral(";;所有文件 (*)"));
    dialog.setObjectName(QStringLiteral("ImportDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return;
    OpenOrImportFiles(dialog.selectedFiles());
}

void TForm1::OnExport()
{
    if (!FModel || FGraph->FirstCurve() == nullptr)
        return;
    QFileDialog dialog(this, QStringLiteral("导出"), QDir::currentPath(),
                       kJcampFilter + QStringLiteral(";;") + kCsvFilter + QStringLiteral(";;") + kSpcFilter);
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("jdx"));
    // Switching the filter switches the default suffix, so a bare name gets the extension of the
    // chosen kind.
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString& filter) { dialog.setDefaultSuffix(SuffixOfFilter(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().front();
    // A name of neither kind takes the kind of the chosen filter.
    if (FileKindOf(path.toStdString()) == TFileKind::SpectrumFile ||
        (QFileInfo(path).suffix().isEmpty() && dialog.selectedNameFilter() != kJcampFilter))
        path += QLatin1Char('.') + SuffixOfFilter(dialog.selectedNameFilter());
    ExportToFile(path);
}

bool TForm1::ExportToFile(const QString& path)
{
    if (!FModel)
        return false;
    std::string error;
    if (!ExportFile(FModel->SnapshotCurves(), FScanDateTime, path.toStdString(), error)) {
        ShowWarning(this, QStringLiteral("错误"),
                    QStringLiteral("无法导出文件\n") + QString::fromStdString(error));
        return false;
    }
    return true;
}

// An .ir file replaces the curves through OpenSpectrumPath. Every other kind is added to the
// curves already shown.
bool TForm1::OpenOrImportFile(const QString& path)
{
    const std::string p = path.toStdString();
    const TFileKind kind = FileKindOf(p);
    if (kind == TFileKind::SpectrumFile)
        return OpenSpectrumPath(path);
    const bool wasEmpty = FGraph->FirstCurve() == nullptr;
    TSpectraFile file;
    TReadStatus status = ReadSpectraPath(p, kind, file);
    if (status.Ok() && kind == TFileKind::Spc) {
        int free = 0;
        // Free slots are counted, and KeepWhatFits is given that count. For example, with 2 free
        // slots and an SPC file of 5 spectra, it gets 2, and any text it returns is shown as info
        // after the import.
        for (int slot = 0; slot < TSpGraph735::SlotCount; ++slot)
            free += FGraph->CurveAt(slot) == nullptr ? 1 : 0;
        status.LeftOut = KeepWhatFits(file.Spectra, free);
    }
    // A failure to add the spectra is flagged Unfit with the error text, so the status is no
    // longer Ok.
    if (status.Ok() && !AddSpectraToModel(*FModel, file.Spectra, status.Error))
        status.Unfit = true;
    if (!status.Ok()) {
        ShowWarning(this, QStringLiteral("错误"), QString::fromStdString(ReadFailureText(status)));
        return false;
    }
    // Into an empty graph the file brings its measurement's date along; the
    // curves are no longer those of the spectrum file last named.
    if (wasEmpty) {
        FScanDateTime = file.Date;
        FFileName.clear();
    }
    SetCursorRead(FCursorOn);
    ShowRangesInEdits();
    FPlot->update();
    // The archive hears of the import only after it succeeds.
    if (FArchive)
        FArchive->Imported(p);
    if (!status.LeftOut.empty())
        ShowInfo(this, QString::fromStdString(status.LeftOut));
    return true;
}

int TForm1::OpenOrImportFiles(const QStringList& paths)
{
    // Before the model exists, the paths are queued in FPendingFiles and 0 is returned. Otherwise
    // the result is the number of files that failed.
    if (!FModel) {
        FPendingFiles << paths;
        return 0;
    }
    int failed = 0;
    for (const QString& path : paths)
        failed += OpenOrImportFile(path) ? 0 : 1;
    return failed;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    // The drag is accepted only with a model, while not busy, and when every URL is a local file
    // of a droppable kind.
    if (FModel && !FBusy && !LocalDroppableFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QStringList paths = LocalDroppableFiles(event->mimeData());
    // The same checks are repeated here, because the model or busy state can change between the
    // drag entering and the drop.
    if (!FModel || FBusy || paths.isEmpty())
        return;
    event->acceptProposedAction();
    OpenOrImportFiles(paths);
}
