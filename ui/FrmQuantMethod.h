#pragma once
// "定量方法": the window of quantitation methods. The operator sets up the
// analytes and how each is measured, takes standards and validation samples
// from files or from the curves on the graph (archived spectra come in
// through the graph), types their concentrations, calibrates, reads the
// statistics, the outliers and the cross-validation, writes the calibration
// report, and predicts the current curve, files, or every sample as its scan
// ends ("扫描后计算"), with the results to CSV or a results report.
//
// Calibrating and reading files run on a thread of their own: a PLS
// calibration with cross-validation, or fifty files, take longer than a
// frame. Only the finished result comes back to the window thread.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/SpectrumDocument.h"
#include "quant/Calibration.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QThread;

struct TQuantMethodHost {
    // The curves on the graph, as data.
    std::function<std::vector<TDocCurve>()> GraphCurves;
    // The current curve, or none.
    std::function<std::optional<TDocCurve>()> CurrentCurve;
    // Where the file dialogs start.
    QString Folder;
    // The archive's location (empty: none to keep results in).
    std::function<std::string()> ArchiveLocation;
};

class TFrmQuantMethod : public QDialog {
    Q_OBJECT
public:
    explicit TFrmQuantMethod(TQuantMethodHost host, QWidget* parent = nullptr);
    ~TFrmQuantMethod() override;

    // Shows the window (modeless) and brings it to the front.
    void Open();
    // A sample measured to its end: with "扫描后计算" on and a calibrated
    // method, its concentrations join the results.
    void Scanned(const TDocCurve& curve);

    // The operator's commands without their file dialogs. The methods that
    // start work on the thread return false when work is already running.
    void NewMethod();
    bool OpenMethod(const QString& path, QString* error = nullptr);
    bool SaveMethod(const QString& path, QString* error = nullptr);
    void AddAnalyte();
    void AddFiles(const QStringList& paths);
    int AddGraphCurves();
    // Archived spectra by id or name, read on the thread; emits Added with
    // how many came in (what did not is named in the status line).
    bool AddArchived(const std::vector<std::string>& idsOrNames);
    void AddSpectrum(const QString& name, const TDocCurve& curve);
    bool Calibrate();
    bool PredictCurrent();
    bool PredictFiles(const QStringList& paths);
    bool ExportResults(const QString& path, QString* error = nullptr);
    bool WriteCalibrationReport(const QString& path, QString* error = nullptr);
    bool WriteResultsReport(const QString& path, QString* error = nullptr);
    // Keeps the method and every result in the archive, on the thread;
    // emits Archived.
    bool ArchiveResults();

    // The method as calibrated last (Done per analyte), or as the form has it.
    const TQuantMethod& Method() const { return FMethod; }
    bool Calibrated() const;
    bool Busy() const { return FThread != nullptr; }
    QTableWidget* Analytes() const { return tbQmAnalytes; }
    QTableWidget* Samples() const { return tbQmSamples; }
    QTableWidget* Results() const { return tbQmResults; }
    QString CalibrationText() const;
    QString StatusText() const;

signals:
    // Work on the thread has ended and its outcome is shown.
    void Calibrated(bool ok);
    void Predicted(int samples);
    void Archived(bool ok);
    void Added(int samples);

private:
    struct TSample {
        QString Name;
        std::string Path;  // read when the work starts; empty: the spectrum below
        std::vector<double> X, Y;
    };
    struct TResult {
        std::string Sample;
        std::vector<TQuantPrediction> Predictions;
    };

    void BuildTabs();
    void AnalyteRow(int row, const TQuantAnalyte& a);
    // The form's method, uncalibrated; an empty string or what is wrong.
    std::string FormMethod(TQuantMethod& m) const;
    void FormChanged();
    void SyncConcentrationColumns();
    void AddSampleRow(TSample sample);
    void ShowCalibration(const std::string& text);
    void AddResults(const std::vector<TResult>& results);
    void PredictCurve(const TDocCurve& curve);
    void Run(std::function<void()> work, std::function<void()> done);
    void SetStatus(const QString& text, bool error = false);

    TQuantMethodHost FHost;
    TQuantMethod FMethod;
    bool FFormCalibrated = false;  // FMethod's calibration is that of the form
    bool FLoading = false;
    std::vector<TSample> FSamples;
    // What the last calibration read, for its report.
    std::vector<std::string> FStandardNames;
    std::vector<TQuantStandardsTable> FTables;
    std::vector<std::vector<double>> FValidationKnown, FValidationPredicted;
    std::vector<std::string> FValidationNames;
    std::vector<TQuantValidation> FValidation;
    std::vector<TResult> FResults;
    QThread* FThread = nullptr;

    QTabWidget* tabsQm = nullptr;
    QLineEdit* edQmName = nullptr;
    QTableWidget* tbQmAnalytes = nullptr;
    QTableWidget* tbQmSamples = nullptr;
    QTableWidget* tbQmResults = nullptr;
    QPlainTextEdit* txtQmCalibration = nullptr;
    QCheckBox* chkQmAfterScan = nullptr;
    QLabel* lbQmStatus = nullptr;
    std::vector<QPushButton*> FWorkButtons;  // off while work runs
};
