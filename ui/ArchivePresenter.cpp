/*
 * Links the archive menu's commands and the window's saving, scanning and importing to the
 * archive. Each command gathers its inputs on the window thread, hands a work lambda to the one
 * TArchiveRunner, and reports from a done lambda that runs back on the window thread. Whatever the
 * work produces (an id, a curve, the added spectra) reaches the done lambda through a shared_ptr
 * that both lambdas hold. The three dialogs are created on first use and kept afterwards. The
 * settings are read once at construction and replaced only after a successful write.
 */
#include "ui/ArchivePresenter.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>

#include "archive/Archive.h"
#include "archive/ArchiveFiles.h"
#include "ui/ArchiveDialogs.h"
#include "ui/ArchiveRunner.h"

namespace {
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}
}  // namespace

// FSettings reads FHost.DataFolder rather than host, which has already been moved from; this
// relies on FHost being declared before FSettings.
TArchivePresenter::TArchivePresenter(TArchiveHost host, QLabel* statusLabel, QObject* parent)
    : QObject(parent),
      FHost(std::move(host)),
      FSettings(ReadArchiveSettings(FHost.DataFolder)),
      FStatus(statusLabel),
      FRunner(new TArchiveRunner(this))
{
}

TArchivePresenter::~TArchivePresenter() = default;

std::string TArchivePresenter::Location() const
{
    // Worked out anew on each call, so a job queued after a settings change uses the new location.
    return EffectiveArchiveLocation(FHost.DataFolder, FHost.GivenLocation);
}

std::optional<TDocCurve> TArchivePresenter::CurrentCurveForSearch() const
{
    return FHost.CurrentCurve ? FHost.CurrentCurve() : std::nullopt;
}

void TArchivePresenter::ShowOutcome(const QString& text, bool failed)
{
    // FStatus is a QPointer, so once the label is destroyed the outcomes are no longer shown
    // anywhere.
    if (!FStatus)
        return;
    // The label shows text elided to its maximum width, while the tooltip keeps the full text.
    FStatus->setText(FStatus->fontMetrics().elidedText(text, Qt::ElideRight, FStatus->maximumWidth()));
    FStatus->setToolTip(text);
    FStatus->setProperty("failed", failed);
}

void TArchivePresenter::OpenSearch()
{
    if (FSearch == nullptr)
        FSearch = new TDlgLibrarySearch(*this, FHost.Parent);
    FSearch->show();
    FSearch->raise();
    // Start runs on every use of the menu, so an already open dialog reloads the library names and
    // searches the curve that is current now.
    FSearch->Start();
}

void TArchivePresenter::OpenIdentityTest()
{
    if (FIdentity == nullptr)
        FIdentity = new TDlgIdentityTest(*this, FHost.Parent);
    FIdentity->show();
    FIdentity->raise();
}

void TArchivePresenter::OpenBrowser()
{
    if (FBrowser == nullptr)
        FBrowser = new TDlgArchiveBrowser(*this, FHost.Parent);
    FBrowser->show();
    FBrowser->raise();
    // Find runs again on each opening, while the identity test dialog keeps what it last showed.
    FBrowser->Find();
}

void TArchivePresenter::OpenArchived(int64_t id, QLabel* note)
{
    auto curve = std::make_shared<TDocCurve>();
    // The note label belongs to a dialog that may close before the job ends; the QPointer then
    // reads null and nothing is written.
    QPointer<QLabel> label(note);
    FRunner->Run(
        Location(),
        [curve, id](TArchive& a, std::string& error) {
            TScanDateTime date;
            TArchiveEntry entry;
            // Only the curve is used; the date and entry that Get fills are discarded.
            return a.Get(id, *curve, date, entry, error);
        },
        [this, curve, label](bool ok, const std::string& error) {
            std::string why = error;
            // A failing AddCurve replaces the archive's empty error with its own reason, which the
            // note then shows.
            if (ok && FHost.AddCurve && !FHost.AddCurve(*curve, why))
                ok = false;
            if (label)
                label->setText(ok ? QStringLiteral("已显示在图中") : QStringLiteral("无法显示：") + Q(why));
        });
}

void TArchivePresenter::AddCurrentToLibrary()
{
    // Checked before asking for a name, so the operator is never asked when there is nothing to
    // store; the overload fetches the curve again.
    if (!CurrentCurveForSearch()) {
        ShowOutcome(QStringLiteral("没有当前谱线"), true);
        return;
    }
    QInputDialog ask(FHost.Parent);
    ask.setObjectName(QStringLiteral("AskLibraryName"));
    ask.setWindowTitle(QStringLiteral("存入谱库"));
    ask.setLabelText(QStringLiteral("标准谱库名称："));
    ask.setOkButtonText(QStringLiteral("确定"));
    ask.setCancelButtonText(QStringLiteral("取消"));
    // Cancelling, or a name that is blank after trimming, stores nothing.
    if (ask.exec() != QDialog::Accepted || ask.textValue().trimmed().isEmpty())
        return;
    AddCurrentToLibrary(ask.textValue().trimmed().toStdString());
}

void TArchivePresenter::AddCurrentToLibrary(const std::string& library)
{
    const std::optional<TDocCurve> curve = CurrentCurveForSearch();
    if (!curve)
        return;
    TArchiveSource source;
    source.Instrument = FHost.Instrument;
    source.DataFolder = FHost.DataFolder;
    // A host without Date gives a default-constructed date.
    const TScanDateTime date = FHost.Date ? FHost.Date() : TScanDateTime{};
    auto id = std::make_shared<int64_t>(0);
    FRunner->Run(
        Location(),
        [curve = *curve, source, date, library, id](TArchive& a, std::string& error) {
            int64_t lib = 0;
            // The library is looked up (created when new) before the spectrum is added, then
            // linked to it; the chain stops at the first failure. The id is filled by Add and read
            // only in the success text.
            return a.LibraryId(library, true, lib, error) && a.Add(curve, date, source, *id, error) &&
                   a.AddToLibrary(lib, *id, error);
        },
        [this, id, library](bool ok, const std::string& error) {
            ShowOutcome(ok ? QStringLiteral("已存入谱库 %1（编号 %2）").arg(Q(library)).arg(*id)
                           : QStringLiteral("未能存入谱库：") + Q(error),
                        !ok);
        });
}

void TArchivePresenter::EditSettings()
{
    TDlgArchiveSettings dialog(FHost.Parent);
    dialog.edLocation->setText(Q(FSettings.Location));
    dialog.cbAuto->setChecked(FSettings.AutoArchive);
    // Shows the effective location, which differs from the edited one when a location came from
    // the command line.
    dialog.lbInUse->setText(QStringLiteral("现在使用：") + Q(Location()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    TArchiveSettings s;
    s.Location = dialog.edLocation->text().trimmed().toStdString();
    s.AutoArchive = dialog.cbAuto->isChecked();
    std::string error;
    // FSettings changes only after the write succeeds, so a failed write leaves automatic
    // archiving as it was.
    if (!WriteArchiveSettings(FHost.DataFolder, s, error)) {
        ShowOutcome(Q(error), true);
        return;
    }
    FSettings = s;
}

void TArchivePresenter::ArchiveCurves(std::vector<TDocCurve> curves, TScanDateTime date, std::string file,
                                      bool hash)
{
    if (!FSettings.AutoArchive || curves.empty())
        return;
    TArchiveSource source;
    source.Instrument = FHost.Instrument;
    source.DataFolder = FHost.DataFolder;
    source.File = file;
    auto ids = std::make_shared<std::vector<int64_t>>();
    FRunner->Run(
        Location(),
        [curves = std::move(curves), date, source, hash, ids](TArchive& a, std::string& error) mutable {
            // The file's hash is taken on the worker thread before any curve is added; if it
            // fails, nothing is added.
            if (hash && !Sha256OfFile(source.File, source.Sha256, error))
                return false;
            for (const TDocCurve& c : curves) {
                int64_t id = 0;
                // Adding stops at the first failing curve, and the error reported is that curve's.
                if (!a.Add(c, date, source, id, error))
                    return false;
                ids->push_back(id);
            }
            return true;
        },
        [this, ids](bool ok, const std::string& error) {
            // Only the last added id is shown, so saving three curves reports the third one's id.
            ShowOutcome(ok ? QStringLiteral("已存入谱库（编号 %1）").arg(ids->empty() ? 0 : ids->back())
                           : QStringLiteral("未能存入谱库：") + Q(error),
                        !ok);
        });
}

void TArchivePresenter::Saved(const std::string& path, const std::vector<TDocCurve>& curves,
                              const TScanDateTime& date)
{
    // A saved file has a path, so its hash is stored with each curve.
    ArchiveCurves(curves, date, path, true);
}

void TArchivePresenter::Scanned(const TDocCurve& curve, const TScanDateTime& date)
{
    // A scan has no file: the source's File stays empty and no hash is taken.
    ArchiveCurves({curve}, date, std::string(), false);
}

void TArchivePresenter::Imported(const std::string& path)
{
    if (!FSettings.AutoArchive)
        return;
    TArchiveSource source;
    source.Instrument = FHost.Instrument;
    source.DataFolder = FHost.DataFolder;
    auto added = std::make_shared<std::vector<TArchivedSpectrum>>();
    FRunner->Run(
        Location(),
        [path, source, added](TArchive& a, std::string& error) {
            return ArchiveFile(a, path, source, 0, *added, error);
        },
        [this, added](bool ok, const std::string& error) {
            ShowOutcome(
                ok ? QStringLiteral("已存入谱库（编号 %1）").arg(added->empty() ? 0 : added->back().Id)
                   : QStringLiteral("未能存入谱库：") + Q(error),
                !ok);
        });
}
