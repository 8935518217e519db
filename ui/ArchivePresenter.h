#pragma once
// The window's side of the spectral archive: the "谱库" menu's library search,
// identity test, archive browser, "存入谱库" and settings, and the automatic
// archiving of what is saved, scanned to its end or imported. The archive's
// work runs off the window thread (TArchiveRunner); its outcome shows in the
// dialogs and, for the automatic archiving, in a label of the status bar.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveSettings.h"
#include "document/ScanDate.h"
#include "document/SpectrumDocument.h"

class QLabel;
class QWidget;
class TArchiveRunner;
class TDlgLibrarySearch;
class TDlgIdentityTest;
class TDlgArchiveBrowser;

// What the presenter needs of the window.
struct TArchiveHost {
    QWidget* Parent = nullptr;
    std::string DataFolder;
    // --archive of the command line; empty: the settings decide.
    std::string GivenLocation;
    std::string Instrument;
    // The current curve with its record, or none.
    std::function<std::optional<TDocCurve>()> CurrentCurve;
    std::function<TScanDateTime()> Date;
    // Puts an archived curve into a free slot of the graph; false with why.
    std::function<bool(const TDocCurve& curve, std::string& error)> AddCurve;
    // An identity test's result for the curve of this identity, for its
    // printed report (nothing when that curve is gone).
    std::function<void(uint64_t curve, const std::string& verdict)> Verdict;
};

class TArchivePresenter : public QObject {
    Q_OBJECT
public:
    TArchivePresenter(TArchiveHost host, QLabel* statusLabel, QObject* parent = nullptr);
    ~TArchivePresenter() override;

    std::string Location() const;
    const TArchiveSettings& Settings() const { return FSettings; }
    TArchiveRunner& Runner() { return *FRunner; }

    // The menu's commands.
    void OpenSearch();
    void OpenIdentityTest();
    void OpenBrowser();
    void AddCurrentToLibrary();
    void EditSettings();

    // Automatic archiving (nothing when the settings turn it off).
    void Saved(const std::string& path, const std::vector<TDocCurve>& curves, const TScanDateTime& date);
    void Imported(const std::string& path);
    void Scanned(const TDocCurve& curve, const TScanDateTime& date);

    // Adds the current curve to `library` (created when new); for the menu
    // command after its question, and for tests.
    void AddCurrentToLibrary(const std::string& library);

    // For the dialogs: the curve a search is about, and an archived spectrum
    // into a free slot of the graph (what went wrong into `note`).
    std::optional<TDocCurve> CurrentCurveForSearch() const;
    void OpenArchived(int64_t id, QLabel* note);

    TDlgLibrarySearch* SearchDialog() const { return FSearch; }
    TDlgIdentityTest* IdentityDialog() const { return FIdentity; }
    void Verdict(uint64_t curve, const std::string& verdict) const
    {
        if (FHost.Verdict)
            FHost.Verdict(curve, verdict);
    }
    TDlgArchiveBrowser* BrowserDialog() const { return FBrowser; }

private:
    void ShowOutcome(const QString& text, bool failed);
    void ArchiveCurves(std::vector<TDocCurve> curves, TScanDateTime date, std::string file, bool hash);

    TArchiveHost FHost;
    TArchiveSettings FSettings;
    QPointer<QLabel> FStatus;
    TArchiveRunner* FRunner;
    TDlgLibrarySearch* FSearch = nullptr;
    TDlgIdentityTest* FIdentity = nullptr;
    TDlgArchiveBrowser* FBrowser = nullptr;
};
