// The main window's "谱库" menu and its part in automatic archiving: the
// presenter does the work; here is what it needs of the window.

#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

#include "acquisition/ApparaZQ735.h"
#include "acquisition/ModelSpectra.h"
#include "acquisition/SysConfig.h"
#include "formats/SpectrumCurves.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "ui/ArchivePresenter.h"
#include "ui/MainWindow.h"
#include "ui/PlotWidget.h"

// Each item calls a presenter command through a member-function pointer, and FArchive is looked up
// only when the item is triggered, so the menu can be built before CreateArchive makes the
// presenter.
void TForm1::CreateArchiveMenu(QMenuBar* bar)
{
    QMenu* library = bar->addMenu(QStringLiteral("谱库"));
    library->menuAction()->setObjectName(QStringLiteral("mnLibrary"));
    // The helper binds one TArchivePresenter command to a new action and returns it, so the
    // window's menu fields hold the actions themselves.
    const auto item = [&](const char* name, const QString& caption, void (TArchivePresenter::*command)()) {
        QAction* a = MenuItem(library, name, caption);
        connect(a, &QAction::triggered, this, [this, command] {
            // While FArchive is still null, a click on any of these items does nothing.
            if (FArchive)
                (FArchive->*command)();
        });
        return a;
    };
    mnLibrarySearch = item("mnLibrarySearch", QStringLiteral("谱库检索"), &TArchivePresenter::OpenSearch);
    mnIdentityTest =
        item("mnIdentityTest", QStringLiteral("一致性检验"), &TArchivePresenter::OpenIdentityTest);
    // The cast fixes the pointer to the form with no arguments, which is the type the helper's
    // parameter takes.
    mnToLibrary = item("mnToLibrary", QStringLiteral("存入谱库"),
                       static_cast<void (TArchivePresenter::*)()>(&TArchivePresenter::AddCurrentToLibrary));
    library->addSeparator();
    mnArchiveBrowse = item("mnArchiveBrowse", QStringLiteral("谱库浏览"), &TArchivePresenter::OpenBrowser);
    mnArchiveSettings =
        item("mnArchiveSettings", QStringLiteral("谱库设置..."), &TArchivePresenter::EditSettings);
}

// Returns the curve the graph shows as current. It is nullopt when there is no model or graph, no
// current slot (index below 0), or the snapshot for that index is empty or its first curve has no
// values; otherwise that first curve is moved out.
std::optional<TDocCurve> TForm1::CurrentCurveData()
{
    if (!FModel || !FGraph || FGraph->CurrentIndex() < 0)
        return std::nullopt;
    std::vector<TDocCurve> curves = FModel->SnapshotCurves(FGraph->CurrentIndex());
    if (curves.empty() || curves.front().Values.empty())
        return std::nullopt;
    return std::move(curves.front());
}

void TForm1::CreateArchive()
{
    // The label belongs to the status bar, and the presenter created below writes into it.
    auto* label = new QLabel(statusBar());
    label->setObjectName(QStringLiteral("lbArchive"));
    label->setMaximumWidth(220);
    // Left of the state indicator: permanent widgets come after the panels.
    statusBar()->insertPermanentWidget(static_cast<int>(std::size(FPanels)), label);

    TArchiveHost host;
    host.Parent = this;
    host.DataFolder = DataFolder().toStdString();
    host.GivenLocation = Options.ArchiveLocation;
    // For example, an empty FixedDevice gives "ZQ735", and a FixedDevice of "A1" gives "ZQ735 A1".
    host.Instrument = "ZQ735" + (Options.FixedDevice.empty() ? std::string() : " " + Options.FixedDevice);
    host.CurrentCurve = [this] { return CurrentCurveData(); };
    host.Date = [this] { return FScanDateTime; };
    // Failure is reported as false plus text in error, and without a model it fails at once. On
    // success, the cursor mode, range edits and plot are refreshed in the same way as after an
    // import.
    host.AddCurve = [this](const TDocCurve& curve, std::string& error) {
        if (!FModel) {
            error = "仪器尚未就绪";
            return false;
        }
        if (!AddSpectraToModel(*FModel, {SpectrumOfCurve(curve)}, error))
            return false;
        SetCursorRead(FCursorOn);
        ShowRangesInEdits();
        FPlot->update();
        return true;
    };
    // Every slot whose curve has the given Identity gets the verdict, so duplicates all get it.
    // With no graph, the loop condition ends the loop before the first slot.
    host.Verdict = [this](uint64_t identity, const std::string& verdict) {
        for (int i = 0; FGraph && i < TSpGraph735::SlotCount; ++i)
            if (TSpCurveZQ735* c = FGraph->CurveAt(i); c != nullptr && c->Identity == identity)
                c->SetVerdict(verdict);
    };
    // The host and its callbacks, which capture this, are moved into the presenter. FArchive is
    // set last, and only from here on do the menu items act.
    FArchive = new TArchivePresenter(std::move(host), label, this);
}
