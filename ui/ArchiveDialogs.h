#pragma once
// The dialogs of the "谱库" menu. They are not modal: the graph stays usable
// (a hit overlaid on the sample is looked at there), and the archive's work
// runs off the window thread while each dialog says what it is doing.

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/LibrarySearch.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TArchivePresenter;

class TDlgLibrarySearch : public QDialog {
    Q_OBJECT
public:
    TDlgLibrarySearch(TArchivePresenter& presenter, QWidget* parent);
    // Reloads the library names and searches the current curve.
    void Start();
    void Search();
    // Puts the selected hit into a free slot of the graph.
    void OverlaySelected();

    QComboBox* cbLibrary;
    QComboBox* cbMeasure;
    QLineEdit* edRegion;
    QSpinBox* sbTop;
    QPushButton* btnSearch;
    QTableWidget* tbHits;
    QLabel* lbNote;
    QPushButton* btnOverlay;
    QPushButton* btnClose;

private:
    TArchivePresenter& FPresenter;
    std::vector<TSearchHit> FHits;
};

class TDlgIdentityTest : public QDialog {
    Q_OBJECT
public:
    TDlgIdentityTest(TArchivePresenter& presenter, QWidget* parent);
    void Test();

    QLineEdit* edReference;
    QDoubleSpinBox* sbThreshold;
    QComboBox* cbMeasure;
    QPushButton* btnTest;
    QLabel* lbResult;
    QPushButton* btnClose;

private:
    TArchivePresenter& FPresenter;
};

class TDlgArchiveBrowser : public QDialog {
    Q_OBJECT
public:
    TDlgArchiveBrowser(TArchivePresenter& presenter, QWidget* parent);
    void Find();
    // Opens the selected spectrum into a free slot of the graph.
    void OpenSelected();

    QLineEdit* edName;
    QLineEdit* edBatch;
    QLineEdit* edNote;
    QLineEdit* edFrom;
    QLineEdit* edTo;
    QComboBox* cbMode;
    QComboBox* cbLibrary;
    QPushButton* btnFind;
    QTableWidget* tbEntries;
    QLabel* lbNote;
    QPushButton* btnOpen;
    QPushButton* btnClose;

private:
    TArchivePresenter& FPresenter;
    std::vector<int64_t> FIds;
};

class TDlgArchiveSettings : public QDialog {
    Q_OBJECT
public:
    explicit TDlgArchiveSettings(QWidget* parent);

    QLineEdit* edLocation;
    QCheckBox* cbAuto;
    QLabel* lbInUse;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// The measures as the window names them, in TSearchMeasure order.
void FillMeasures(QComboBox* box);
// "4000-400 cm-1（不含 2400-2280 cm-1）" for a search's regions.
QString RegionNote(const std::vector<TWavenumberRange>& regions, bool maskCo2);
// Regions typed as "A-B" separated by blanks or commas; empty text: none.
bool ParseRegions(const QString& text, std::vector<TWavenumberRange>& regions);
