/*
 * Defines a non-modal window for building a quantitative method, calibrating it against standard
 * spectra, predicting concentrations and exporting, reporting or archiving the results. The
 * analyte table is parsed into a TQuantMethod by FormMethod. FSamples runs parallel to the rows of
 * the sample table, and that table carries one concentration column per analyte. Calibration, file
 * prediction and archive access copy what they need into a shared job, run it on a worker thread
 * through Run, and store the outcome on the GUI thread when it finishes. FFormCalibrated records
 * whether the form still matches the calibrated FMethod: FormChanged clears it, and FLoading stops
 * programmatic table fills from clearing it.
 */
#include "ui/FrmQuantMethod.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "archive/ArchiveQuant.h"
#include "fileio/AtomicFile.h"
#include "formats/SpectrumFiles.h"
#include "quant/QuantMethod.h"
#include "quant/QuantSpectrum.h"
#include "report/QuantReport.h"
#include "text/GbkText.h"
#include "ui/DialogStyle.h"

namespace {

// Column indices of the analyte table; AnalyteColumns is one past the last column, so it equals
// the column count, 7.
enum EAnalyteColumn { ColName, ColUnit, ColMeasure, ColBands, ColFit, ColFactors, ColFolds, AnalyteColumns };
// Sample table layout: the name, the role combo, then analyte k's concentration in column
// ColFirstConcentration + k. For example, the second analyte is in column 3.
enum ESampleColumn { ColSample, ColRole, ColFirstConcentration };

// The combo index is cast straight to EQuantMeasure and back, so this order must match that enum;
// AnalyteRow builds the combo with all 5 names.
const char* const kMeasureNames[] = {"峰高", "峰面积", "峰高比", "多谱带回归", "PLS1"};
// Same rule for EQuantFit: the combo index is the enum value, and AnalyteRow passes all 4 names.
const char* const kFitNames[] = {"直线", "过原点直线", "加权直线（1/c²）", "二次曲线"};

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string Num(double v, const char* format = "%.6g")
{
    return QuantNumberText(v, format);
}

// Builds a combo from n UTF-8 names and selects `current` before any signal is connected, so the
// initial selection reaches no slot.
QComboBox* Combo(const char* const* names, int n, int current)
{
    auto* c = new QComboBox;
    for (int i = 0; i < n; ++i)
        c->addItem(QString::fromUtf8(names[i]));
    c->setCurrentIndex(current);
    return c;
}

// Starts with zero rows and one column per header. Each row is the font height plus 8 pixels, and
// the last column stretches to the table's width.
QTableWidget* Table(const char* name, const QStringList& headers)
{
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()));
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 8);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// A cell that never got an item reads as an empty string, the same as a blank cell. FormMethod
// therefore reports it as a missing name or a bad number.
QString Cell(const QTableWidget* t, int row, int col)
{
    const QTableWidgetItem* item = t->item(row, col);
    return item ? item->text().trimmed() : QString();
}

// Writes v only when the text parses and lies in [lo, hi] inclusive. For example, "0" with lo = 1
// returns false and leaves v as it was.
bool IntOf(const QString& s, int lo, int hi, int& v)
{
    bool ok = false;
    const int n = s.toInt(&ok);
    if (!ok || n < lo || n > hi)
        return false;
    v = n;
    return true;
}

// The file's first curve as a method's spectrum.
std::string ReadSampleFile(const std::string& path, std::vector<double>& x, std::vector<double>& y)
{
    // Returns an empty string on success and an error text otherwise; the reader is chosen from
    // the kind that ReadKindOf detects for the path.
    TSpectrumDocument doc;
    const TFileKind kind = ReadKindOf(path);
    if (const TReadStatus status = ReadIntoDocument(doc, path, kind); !status.Ok())
        return ReadFailureText(status);
    // A negative slot means the document holds no curve to take.
    const int slot = doc.NthSlot(1);
    if (slot < 0)
        return "文件中没有谱线";
    return QuantSpectrumOf(*doc.At(slot), x, y);
}

// Only the file-name part is kept, for the results grid; the CSV export writes the full sample
// string.
std::string BaseName(const std::string& path)
{
    return QFileInfo(Q(path)).fileName().toStdString();
}

}  // namespace

// Builds every widget first and then calls NewMethod, so the window opens with a single quartz
// analyte and an empty, uncalibrated method.
TFrmQuantMethod::TFrmQuantMethod(TQuantMethodHost host, QWidget* parent)
    : QDialog(parent), FHost(std::move(host))
{
    setObjectName(QStringLiteral("FrmQuantMethod"));
    setWindowTitle(QStringLiteral("定量方法"));
    setModal(false);
    BuildTabs();
    resize(900, 640);
    NewMethod();
}

// A job may still be running; waiting for it lets the QThread be deleted only after it has
// stopped.
TFrmQuantMethod::~TFrmQuantMethod()
{
    if (FThread != nullptr) {
        FThread->wait();
        delete FThread;
    }
}

void TFrmQuantMethod::BuildTabs()
{
    auto* top = new QVBoxLayout(this);
    tabsQm = new QTabWidget;
    tabsQm->setObjectName(QStringLiteral("tabsQm"));
    top->addWidget(tabsQm);
    // Creates a named button wired to `command`. When `work` is true, the button joins
    // FWorkButtons, which Run disables while a worker job runs.
    const auto button = [this](QBoxLayout* row, const char* name, const char* caption, auto command,
                               bool work) {
        QPushButton* b = MakeButton(this, QString::fromLatin1(name), QString::fromUtf8(caption));
        connect(b, &QPushButton::clicked, this, command);
        row->addWidget(b);
        if (work)
            FWorkButtons.push_back(b);
        return b;
    };
    // Uses Qt's own file dialog starting in the host's folder. `many` allows picking several
    // existing files. A cancelled dialog yields an empty list, which every caller treats as doing
    // nothing.
    const auto ask = [this](bool save, const QString& title, const QString& filter, bool many = false) {
        QFileDialog d(this, title, FHost.Folder, filter);
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(save   ? QFileDialog::AnyFile
                      : many ? QFileDialog::ExistingFiles
                             : QFileDialog::ExistingFile);
        return d.exec() == QDialog::Accepted ? d.selectedFiles() : QStringList();
    };
    const QString methods = QStringLiteral("定量方法 (*.zqm)");
    const QString spectra = QStringLiteral("光谱文件 (*.ir *.jdx *.dx *.jcamp *.csv);;所有文件 (*)");
    // Asks for a PDF path and calls the given report writer; a cancelled dialog does nothing, and
    // a writer's error text goes to the status line in red.
    const auto reportTo = [this, ask](bool (TFrmQuantMethod::*write)(const QString&, QString*)) {
        const QStringList f = ask(true, QStringLiteral("报告"), QStringLiteral("PDF文件 (*.pdf)"));
        QString error;
        if (!f.isEmpty() && !(this->*write)(f.front(), &error))
            SetStatus(error, true);
    };

    // --- 方法 ---------------------------------------------------------------------------
    auto* methodPage = new QWidget;
    auto* mv = new QVBoxLayout(methodPage);
    auto* files = new QHBoxLayout;
    files->addWidget(new QLabel(QStringLiteral("方法名称")));
    edQmName = new QLineEdit;
    edQmName->setObjectName(QStringLiteral("edQmName"));
    // textEdited fires only on typing and not on setText, so NewMethod and OpenMethod setting the
    // name never mark the method as changed.
    connect(edQmName, &QLineEdit::textEdited, this, [this] { FormChanged(); });
    files->addWidget(edQmName, 1);
    button(
        files, "btnQmNew", "新建", [this] { NewMethod(); }, true);
    button(
        files, "btnQmOpen", "打开…",
        [this, ask, methods] {
            const QStringList f = ask(false, QStringLiteral("打开定量方法"), methods);
            QString error;
            if (!f.isEmpty() && !OpenMethod(f.front(), &error))
                SetStatus(error, true);
        },
        true);
    button(
        files, "btnQmSave", "保存…",
        [this, ask, methods] {
            // A name without the extension gets it appended, e.g. "cal" becomes "cal.zqm".
            const QStringList f = ask(true, QStringLiteral("保存定量方法"), methods);
            QString error;
            if (!f.isEmpty() &&
                !SaveMethod(f.front().endsWith(QStringLiteral(".zqm")) ? f.front() : f.front() + ".zqm",
                            &error))
                SetStatus(error, true);
        },
        true);
    mv->addLayout(files);
    tbQmAnalytes =
        Table("tbQmAnalytes", {QStringLiteral("组分"), QStringLiteral("单位"), QStringLiteral("测量方式"),
                               QStringLiteral("谱带,基线点1,基线点2 / PLS 区间"), QStringLiteral("拟合"),
                               QStringLiteral("最多因子"), QStringLiteral("验证折数")});
    // Widths are set for every column except the last (folds), which stretches.
    for (const auto& [col, width] :
         {std::pair{ColName, 110}, std::pair{ColUnit, 60}, std::pair{ColMeasure, 110},
          std::pair{ColBands, 250}, std::pair{ColFit, 140}, std::pair{ColFactors, 70}})
        tbQmAnalytes->setColumnWidth(col, width);
    // cellChanged also fires while AnalyteRow writes items; FormChanged ignores those calls
    // because FLoading is set. Name or unit edits relabel the matching concentration header.
    connect(tbQmAnalytes, &QTableWidget::cellChanged, this, [this](int, int col) {
        if (col == ColName || col == ColUnit)
            SyncConcentrationColumns();
        FormChanged();
    });
    mv->addWidget(tbQmAnalytes, 1);
    auto* help = new QLabel(QStringLiteral(
        "峰高：798,820,760（谱带与两个基线点，cm-1）；峰面积：820,760；峰高比、多谱带：用 / 隔开各谱带；"
        "PLS1：1800-600;1610-1590（区间，分号后为除去的区间）。交叉验证折数 0 为留一法。"));
    help->setWordWrap(true);
    mv->addWidget(help);
    auto* analyteButtons = new QHBoxLayout;
    button(
        analyteButtons, "btnQmAddAnalyte", "添加组分", [this] { AddAnalyte(); }, true);
    button(
        analyteButtons, "btnQmDelAnalyte", "删除组分",
        [this] {
            // At least one analyte row always remains, and a row must be selected. The sample
            // table then loses its last concentration column and the remaining headers are
            // relabelled.
            if (tbQmAnalytes->rowCount() > 1 && tbQmAnalytes->currentRow() >= 0) {
                tbQmAnalytes->removeRow(tbQmAnalytes->currentRow());
                SyncConcentrationColumns();
                FormChanged();
            }
        },
        true);
    analyteButtons->addStretch();
    mv->addLayout(analyteButtons);
    tabsQm->addTab(methodPage, QStringLiteral("方法"));

    // --- 校正 ---------------------------------------------------------------------------
    auto* calPage = new QWidget;
    auto* cv = new QVBoxLayout(calPage);
    tbQmSamples = Table("tbQmSamples", {QStringLiteral("样品"), QStringLiteral("用途")});
    tbQmSamples->setColumnWidth(ColSample, 260);
    cv->addWidget(tbQmSamples, 3);
    auto* sampleButtons = new QHBoxLayout;
    button(
        sampleButtons, "btnQmAddFiles", "添加文件…",
        [this, ask, spectra] { AddFiles(ask(false, QStringLiteral("标准样品的光谱"), spectra, true)); },
        true);
    button(
        sampleButtons, "btnQmAddGraph", "添加谱图中的谱线",
        [this] {
            // Zero covers both a graph with no curves and curves that AddSpectrum rejected, so
            // this message replaces any per-curve reason.
            if (AddGraphCurves() == 0)
                SetStatus(QStringLiteral("谱图中没有可用的谱线"), true);
        },
        true);
    button(
        sampleButtons, "btnQmAddArchived", "添加谱库谱线…",
        [this] {
            bool ok = false;
            const QString text =
                QInputDialog::getText(this, QStringLiteral("添加谱库谱线"),
                                      QStringLiteral("谱库中的编号或名称（以逗号隔开，见“谱库浏览”）："),
                                      QLineEdit::Normal, QString(), &ok);
            // Splits on commas and drops blank words; nothing is added when the dialog was
            // cancelled or no word is left.
            std::vector<std::string> words;
            for (const QString& w : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (!w.trimmed().isEmpty())
                    words.push_back(w.trimmed().toStdString());
            if (ok && !words.empty())
                AddArchived(words);
        },
        true);
    button(
        sampleButtons, "btnQmDelSample", "删除样品",
        [this] {
            // FSamples[i] belongs to row i of the sample table, and Calibrate relies on that
            // pairing, so both must be erased together.
            const int row = tbQmSamples->currentRow();
            if (row >= 0 && row < static_cast<int>(FSamples.size())) {
                FSamples.erase(FSamples.begin() + row);
                tbQmSamples->removeRow(row);
            }
        },
        true);
    sampleButtons->addStretch();
    button(
        sampleButtons, "btnQmCalibrate", "校正", [this] { Calibrate(); }, true);
    button(
        sampleButtons, "btnQmCalReport", "校正报告…",
        [reportTo] { reportTo(&TFrmQuantMethod::WriteCalibrationReport); }, true);
    cv->addLayout(sampleButtons);
    txtQmCalibration = new QPlainTextEdit;
    txtQmCalibration->setObjectName(QStringLiteral("txtQmCalibration"));
    txtQmCalibration->setReadOnly(true);
    cv->addWidget(txtQmCalibration, 2);
    tabsQm->addTab(calPage, QStringLiteral("校正"));

    // --- 计算 ---------------------------------------------------------------------------
    auto* predictPage = new QWidget;
    auto* pv = new QVBoxLayout(predictPage);
    auto* predictButtons = new QHBoxLayout;
    // When checked, Scanned predicts each newly scanned curve automatically.
    chkQmAfterScan = new QCheckBox(QStringLiteral("扫描后计算"));
    chkQmAfterScan->setObjectName(QStringLiteral("chkQmAfterScan"));
    predictButtons->addWidget(chkQmAfterScan);
    button(
        predictButtons, "btnQmPredictCurrent", "计算当前谱线", [this] { PredictCurrent(); }, true);
    button(
        predictButtons, "btnQmPredictFiles", "计算文件…",
        [this, ask, spectra] {
            const QStringList f = ask(false, QStringLiteral("样品的光谱"), spectra, true);
            if (!f.isEmpty())
                PredictFiles(f);
        },
        true);
    predictButtons->addStretch();
    pv->addLayout(predictButtons);
    tbQmResults =
        Table("tbQmResults", {QStringLiteral("样品"), QStringLiteral("组分"), QStringLiteral("浓度"),
                              QStringLiteral("95 % 预测区间"), QStringLiteral("说明")});
    // Results are only ever written by AddResults; the operator cannot edit them.
    tbQmResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbQmResults->setColumnWidth(ColSample, 240);
    pv->addWidget(tbQmResults, 1);
    auto* resultButtons = new QHBoxLayout;
    // Export, report and clear are not work buttons, so they stay enabled while a job runs.
    button(
        resultButtons, "btnQmExportCsv", "导出 CSV…",
        [this, ask] {
            const QStringList f = ask(true, QStringLiteral("导出结果"), QStringLiteral("CSV文件 (*.csv)"));
            QString error;
            if (!f.isEmpty() && !ExportResults(f.front(), &error))
                SetStatus(error, true);
        },
        false);
    button(
        resultButtons, "btnQmResultsReport", "结果报告…",
        [reportTo] { reportTo(&TFrmQuantMethod::WriteResultsReport); }, false);
    button(
        resultButtons, "btnQmClearResults", "清除结果",
        [this] {
            FResults.clear();
            tbQmResults->setRowCount(0);
        },
        false);
    resultButtons->addStretch();
    pv->addLayout(resultButtons);
    tabsQm->addTab(predictPage, QStringLiteral("计算"));

    auto* bottom = new QHBoxLayout;
    lbQmStatus = new QLabel;
    lbQmStatus->setObjectName(QStringLiteral("lbQmStatus"));
    lbQmStatus->setWordWrap(true);
    bottom->addWidget(lbQmStatus, 1);
    QPushButton* close = MakeButton(this, QStringLiteral("btnQmClose"), QStringLiteral("关闭"));
    // Closing only hides the window; the method, samples and results stay for the next Open.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    bottom->addWidget(close);
    top->addLayout(bottom);
}

void TFrmQuantMethod::Open()
{
    show();
    raise();
    activateWindow();
}

// Errors show in red and other texts in the default colour; an empty text clears the line.
void TFrmQuantMethod::SetStatus(const QString& text, bool error)
{
    lbQmStatus->setStyleSheet(error ? QStringLiteral("color: red") : QString());
    lbQmStatus->setText(text);
}

QString TFrmQuantMethod::StatusText() const
{
    return lbQmStatus->text();
}

QString TFrmQuantMethod::CalibrationText() const
{
    return txtQmCalibration->toPlainText();
}

// Needs three things: the form still matches FMethod, FMethod has at least one analyte, and every
// analyte has a finished calibration. After opening a file whose analytes are not calibrated,
// FFormCalibrated is true but this still returns false.
bool TFrmQuantMethod::Calibrated() const
{
    if (!FFormCalibrated || FMethod.Analytes.empty())
        return false;
    for (const TQuantAnalyte& a : FMethod.Analytes)
        if (!a.Calibration.Done)
            return false;
    return true;
}

// Callers set FLoading around this call because each setItem fires cellChanged. The measure and
// fit combos are cell widgets, so FormMethod reads them through cellWidget and not through items.
void TFrmQuantMethod::AnalyteRow(int row, const TQuantAnalyte& a)
{
    tbQmAnalytes->setItem(row, ColName, new QTableWidgetItem(Q(a.Name)));
    tbQmAnalytes->setItem(row, ColUnit, new QTableWidgetItem(Q(a.Unit)));
    tbQmAnalytes->setItem(row, ColBands, new QTableWidgetItem(Q(FormatQuantMeasure(a))));
    tbQmAnalytes->setItem(row, ColFactors, new QTableWidgetItem(QString::number(a.MaxFactors)));
    tbQmAnalytes->setItem(row, ColFolds, new QTableWidgetItem(QString::number(a.Folds)));
    QComboBox* measure = Combo(kMeasureNames, 5, static_cast<int>(a.Measure));
    QComboBox* fit = Combo(kFitNames, 4, static_cast<int>(a.Fit));
    for (QComboBox* c : {measure, fit})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { FormChanged(); });
    tbQmAnalytes->setCellWidget(row, ColMeasure, measure);
    tbQmAnalytes->setCellWidget(row, ColFit, fit);
}

// The default analyte is quartz in mg, measured at the 798 band with baseline points at 820 and
// 760. The samples and results already entered are kept; only the analyte form and the calibrated
// state are reset.
void TFrmQuantMethod::NewMethod()
{
    TQuantAnalyte quartz;
    quartz.Name = "石英";
    quartz.Unit = "mg";
    quartz.Bands = {{798, 820, 760}};
    FLoading = true;
    edQmName->setText(QStringLiteral("新方法"));
    tbQmAnalytes->setRowCount(1);
    AnalyteRow(0, quartz);
    FLoading = false;
    FMethod = {};
    FFormCalibrated = false;
    FTables.clear();
    txtQmCalibration->clear();
    SyncConcentrationColumns();
    SetStatus({});
}

// The name uses the row count plus one, e.g. with one existing row the new analyte is "组分2". It
// defaults to PLS over 1800–600.
void TFrmQuantMethod::AddAnalyte()
{
    TQuantAnalyte a;
    a.Name = "组分" + std::to_string(tbQmAnalytes->rowCount() + 1);
    a.Measure = EQuantMeasure::Pls;
    a.Region = {1800, 600};
    const int row = tbQmAnalytes->rowCount();
    FLoading = true;
    tbQmAnalytes->insertRow(row);
    AnalyteRow(row, a);
    FLoading = false;
    SyncConcentrationColumns();
    FormChanged();
}

// Rebuilds m from the form and returns the first problem found, prefixed with the 1-based analyte
// number, or CheckQuantMethod's verdict; an empty string means m is usable. Factors must lie in
// 1..QuantMaxFactors and folds in 0..QuantMaxStandards, with 0 meaning leave-one-out as the help
// text says.
std::string TFrmQuantMethod::FormMethod(TQuantMethod& m) const
{
    m = {};
    m.Name = edQmName->text().trimmed().toStdString();
    for (int r = 0; r < tbQmAnalytes->rowCount(); ++r) {
        TQuantAnalyte a;
        const std::string where = "第 " + std::to_string(r + 1) + " 个组分：";
        a.Name = Cell(tbQmAnalytes, r, ColName).toStdString();
        a.Unit = Cell(tbQmAnalytes, r, ColUnit).toStdString();
        if (a.Name.empty())
            return where + "没有名称";
        // Every row is created through AnalyteRow, which places both combos, so these casts find a
        // combo on each row.
        const auto* measure = qobject_cast<QComboBox*>(tbQmAnalytes->cellWidget(r, ColMeasure));
        const auto* fit = qobject_cast<QComboBox*>(tbQmAnalytes->cellWidget(r, ColFit));
        if (std::string e = ParseQuantMeasure(static_cast<EQuantMeasure>(measure->currentIndex()),
                                              Cell(tbQmAnalytes, r, ColBands).toStdString(), a);
            !e.empty())
            return where + e;
        a.Fit = static_cast<EQuantFit>(fit->currentIndex());
        if (!IntOf(Cell(tbQmAnalytes, r, ColFactors), 1, QuantMaxFactors, a.MaxFactors))
            return where + "最多因子应为 1 到 " + std::to_string(QuantMaxFactors);
        if (!IntOf(Cell(tbQmAnalytes, r, ColFolds), 0, QuantMaxStandards, a.Folds))
            return where + "交叉验证折数应为 0 到 " + std::to_string(QuantMaxStandards);
        m.Analytes.push_back(std::move(a));
    }
    // A blank method name falls back to the first analyte's name, e.g. "石英", or to "方法" when there
    // are no analytes.
    if (m.Name.empty())
        m.Name = m.Analytes.empty() ? "方法" : m.Analytes.front().Name;
    return CheckQuantMethod(m);
}

// Acts only on the first user edit after a calibration. Clearing FFormCalibrated makes
// Calibrated() false, so prediction stops and SaveMethod parses the form again.
void TFrmQuantMethod::FormChanged()
{
    if (FLoading || !FFormCalibrated)
        return;
    FFormCalibrated = false;
    SetStatus(QStringLiteral("方法已改动，请重新校正"));
}

// Sets the column count to 2 plus the number of analytes and labels each concentration column
// "name (unit)", e.g. "石英 (mg)", or just the name when the unit is blank. Values already typed in
// columns that remain are kept.
void TFrmQuantMethod::SyncConcentrationColumns()
{
    const int analytes = tbQmAnalytes->rowCount();
    tbQmSamples->setColumnCount(ColFirstConcentration + analytes);
    for (int k = 0; k < analytes; ++k) {
        const QString unit = Cell(tbQmAnalytes, k, ColUnit);
        tbQmSamples->setHorizontalHeaderItem(
            ColFirstConcentration + k,
            new QTableWidgetItem(Cell(tbQmAnalytes, k, ColName) +
                                 (unit.isEmpty() ? QString() : " (" + unit + ")")));
    }
}

// The name cell is read-only. Its tooltip shows the file path, or marks a spectrum taken from the
// graph (empty Path). Role index 0 is standard and 1 is validation. Concentration cells start
// empty, and Calibrate refuses them until they are filled.
void TFrmQuantMethod::AddSampleRow(TSample sample)
{
    const int row = tbQmSamples->rowCount();
    tbQmSamples->insertRow(row);
    auto* name = new QTableWidgetItem(sample.Name);
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    name->setToolTip(sample.Path.empty() ? QStringLiteral("谱图中的谱线") : Q(sample.Path));
    tbQmSamples->setItem(row, ColSample, name);
    auto* role = new QComboBox;
    role->addItems({QStringLiteral("标准"), QStringLiteral("验证")});
    tbQmSamples->setCellWidget(row, ColRole, role);
    FSamples.push_back(std::move(sample));
}

// File samples store only the path; the spectrum is read on the worker each time Calibrate runs.
void TFrmQuantMethod::AddFiles(const QStringList& paths)
{
    for (const QString& p : paths)
        AddSampleRow({QFileInfo(p).fileName(), p.toStdString(), {}, {}});
}

// Graph curves are converted now; a curve that cannot be used shows its reason and adds no row.
void TFrmQuantMethod::AddSpectrum(const QString& name, const TDocCurve& curve)
{
    TSample s{name, {}, {}, {}};
    if (const std::string why = QuantSpectrumOf(curve, s.X, s.Y); !why.empty()) {
        SetStatus(name + "：" + Q(why), true);
        return;
    }
    AddSampleRow(std::move(s));
}

// Counts rows actually added by comparing the row count before and after each curve, since
// AddSpectrum may skip one.
int TFrmQuantMethod::AddGraphCurves()
{
    int added = 0;
    for (const TDocCurve& c : FHost.GraphCurves ? FHost.GraphCurves() : std::vector<TDocCurve>{}) {
        const int before = tbQmSamples->rowCount();
        AddSpectrum(Q(GbkFieldToUtf8(c.Info.Name)), c);
        added += tbQmSamples->rowCount() - before;
    }
    return added;
}

// `work` runs on a new thread and must touch only its job data, never widgets. The finished slot
// runs on this window's thread: it releases the thread, re-enables the work buttons and calls
// `done`, which applies the job's results.
void TFrmQuantMethod::Run(std::function<void()> work, std::function<void()> done)
{
    FThread = QThread::create(std::move(work));
    for (QPushButton* b : FWorkButtons)
        b->setEnabled(false);
    connect(FThread, &QThread::finished, this, [this, done = std::move(done)] {
        FThread->deleteLater();
        FThread = nullptr;
        for (QPushButton* b : FWorkButtons)
            b->setEnabled(true);
        done();
    });
    FThread->start();
}

// Returns false only when busy. A form or concentration error still returns true and is reported
// through the text box and Calibrated(false).
bool TFrmQuantMethod::Calibrate()
{
    if (Busy())
        return false;
    // Everything the worker reads or writes lives here, so the worker never touches the form or
    // this window's members.
    struct TJob {
        TQuantMethod Method;
        std::vector<TSample> Samples;
        std::vector<std::vector<double>> Concentrations;
        std::vector<bool> Validation;
        std::string Error;
        std::vector<std::string> StandardNames, ValidationNames;
        std::vector<TQuantStandard> Standards, ValidationSet;
        std::vector<TQuantStandardsTable> Tables;
        std::vector<TQuantValidation> Stats;
        std::vector<std::vector<double>> Known, Predicted;
    };
    // Both lambdas hold the shared pointer, so the job stays alive until `done` has run, even
    // after the worker returns.
    auto job = std::make_shared<TJob>();
    if (std::string e = FormMethod(job->Method); !e.empty()) {
        ShowCalibration("不能校正：" + e);
        emit Calibrated(false);
        return true;
    }
    const int analytes = static_cast<int>(job->Method.Analytes.size());
    // Every sample row needs a finite number for every analyte. For example, a blank cell, "abc",
    // "inf" or "nan" stops calibration and names the sample and the analyte.
    for (int r = 0; r < tbQmSamples->rowCount(); ++r) {
        std::vector<double> c;
        for (int k = 0; k < analytes; ++k) {
            bool ok = false;
            const double v = Cell(tbQmSamples, r, ColFirstConcentration + k).toDouble(&ok);
            if (!ok || !std::isfinite(v)) {
                ShowCalibration("不能校正：样品“" + FSamples[static_cast<size_t>(r)].Name.toStdString() +
                                "”的“" + job->Method.Analytes[static_cast<size_t>(k)].Name + "”浓度不是数");
                emit Calibrated(false);
                return true;
            }
            c.push_back(v);
        }
        job->Concentrations.push_back(std::move(c));
        const auto* role = qobject_cast<QComboBox*>(tbQmSamples->cellWidget(r, ColRole));
        // A missing role combo counts as a standard.
        job->Validation.push_back(role != nullptr && role->currentIndex() == 1);
    }
    // A copy, so the worker can fill X and Y for file samples without touching FSamples.
    job->Samples = FSamples;
    SetStatus(QStringLiteral("正在校正……"));
    Run(
        [job] {
            // Index i matches Concentrations[i] and Validation[i], which were collected row by row
            // above.
            for (size_t i = 0; i < job->Samples.size(); ++i) {
                TSample& s = job->Samples[i];
                if (!s.Path.empty())
                    if (std::string e = ReadSampleFile(s.Path, s.X, s.Y); !e.empty()) {
                        job->Error = s.Name.toStdString() + "：" + e;
                        return;
                    }
                TQuantStandard st{job->Concentrations[i], s.X, s.Y};
                (job->Validation[i] ? job->ValidationSet : job->Standards).push_back(std::move(st));
                (job->Validation[i] ? job->ValidationNames : job->StandardNames)
                    .push_back(s.Name.toStdString());
            }
            // Zero validation samples means no validation; exactly one is refused.
            if (job->ValidationSet.size() == 1) {
                job->Error = "验证集至少要两个样品";
                return;
            }
            // After the method is calibrated on the standards, each analyte gets a standards table
            // and, when a validation set exists, validation statistics plus a known/predicted pair
            // for each validation sample. The loop stops at the first error.
            if ((job->Error = CalibrateQuantMethod(job->Method, job->Standards)).empty())
                for (size_t k = 0; k < job->Method.Analytes.size() && job->Error.empty(); ++k) {
                    job->Tables.emplace_back();
                    job->Error = QuantStandardsTable(job->Method, k, job->Standards, job->Tables.back());
                    job->Stats.emplace_back();
                    job->Known.emplace_back();
                    job->Predicted.emplace_back();
                    // Stats, Known and Predicted already have an entry for this analyte, so index
                    // k lines up with Tables even when validation is skipped.
                    if (job->ValidationSet.empty() || !job->Error.empty())
                        continue;
                    job->Error = ValidateQuant(job->Method, static_cast<int>(k), job->ValidationSet,
                                               job->Stats.back());
                    for (const TQuantStandard& v : job->ValidationSet) {
                        const std::vector<TQuantPrediction> p = PredictQuant(job->Method, v.X, v.Y);
                        job->Known.back().push_back(v.Concentrations[k]);
                        // NaN marks a validation sample whose prediction failed.
                        job->Predicted.back().push_back(p[k].Error.empty() ? p[k].Value : NAN);
                    }
                }
        },
        [this, job] {
            if (!job->Error.empty()) {
                ShowCalibration("不能校正：" + job->Error);
                SetStatus(QStringLiteral("校正未完成"), true);
                emit Calibrated(false);
                return;
            }
            // The form may have changed while the work ran: its name stays.
            FMethod = std::move(job->Method);
            FFormCalibrated = true;
            FStandardNames = std::move(job->StandardNames);
            FTables = std::move(job->Tables);
            FValidationNames = std::move(job->ValidationNames);
            FValidation = std::move(job->Stats);
            FValidationKnown = std::move(job->Known);
            FValidationPredicted = std::move(job->Predicted);
            ShowCalibration({});
            SetStatus(QStringLiteral("校正完成"));
            emit Calibrated(true);
        });
    return true;
}

// A non-empty error replaces the text. Otherwise each analyte gets its measure, standard count,
// R², SEC, RMSECV, LOD and LOQ with its unit. PLS analytes add the chosen factor count and the
// RMSECV for each factor count. Outlier standards come from FTables, and validation figures appear
// when there were any.
void TFrmQuantMethod::ShowCalibration(const std::string& error)
{
    if (!error.empty()) {
        txtQmCalibration->setPlainText(Q(error));
        return;
    }
    std::string t;
    for (size_t k = 0; k < FMethod.Analytes.size(); ++k) {
        const TQuantAnalyte& a = FMethod.Analytes[k];
        const TQuantCalibration& c = a.Calibration;
        const std::string u = a.Unit.empty() ? "" : " " + a.Unit;
        t += a.Name + "：" + QuantMeasureText(a) + "\n";
        t += "  标准 " + std::to_string(c.Concentrations.size()) + " 个，R² = " + Num(c.R2, "%.6f") +
             "，SEC = " + Num(c.Sec) + u + "，RMSECV = " + Num(c.Rmsecv) + u + "，LOD = " + Num(c.Lod) + u +
             "，LOQ = " + Num(c.Loq) + u;
        if (a.Measure == EQuantMeasure::Pls) {
            t += "，因子数 " + std::to_string(c.Factors) + "\n  各因子数的 RMSECV：";
            for (size_t i = 0; i < c.RmsecvPerFactor.size(); ++i)
                t += (i ? "，" : "") + std::to_string(i + 1) + "：" + Num(c.RmsecvPerFactor[i], "%.4g");
        }
        t += "\n";
        if (k < FTables.size()) {
            std::string outliers;
            // A standard is listed with each test it failed, e.g. "S3（残差、杠杆）".
            for (size_t i = 0; i < FTables[k].Rows.size(); ++i) {
                const TQuantStandardRow& r = FTables[k].Rows[i];
                std::string why;
                for (const auto& [on, word] :
                     {std::pair{r.ResidualOutlier, "残差"}, std::pair{r.LeverageOutlier, "杠杆"},
                      std::pair{r.QOutlier, "Q"}})
                    if (on)
                        why += (why.empty() ? "" : "、") + std::string(word);
                // Names come from FStandardNames by index; a missing name falls back to the
                // 1-based standard number.
                if (!why.empty())
                    outliers += (outliers.empty() ? "" : "；") +
                                (i < FStandardNames.size() ? FStandardNames[i] : std::to_string(i + 1)) +
                                "（" + why + "）";
            }
            t += "  " + (outliers.empty() ? std::string("没有异常的标准") : "异常的标准：" + outliers) + "\n";
        }
        // Validation lines appear only when validation samples were actually counted for this
        // analyte.
        if (k < FValidation.size() && FValidation[k].Count > 0)
            t += "  验证 " + std::to_string(FValidation[k].Count) +
                 " 个：RMSEP = " + Num(FValidation[k].Rmsep) + u + "，偏差 = " + Num(FValidation[k].Bias) +
                 u + "，SEP = " + Num(FValidation[k].Sep) + u + "\n";
    }
    txtQmCalibration->setPlainText(Q(t));
}

// Loads the file into the form under FLoading and takes the file's method as the calibrated one.
// Tables, standard names and validation are cleared because the file supplies none. Whether the
// method counts as calibrated then depends on each analyte's stored calibration.
bool TFrmQuantMethod::OpenMethod(const QString& path, QString* error)
{
    TQuantMethod m;
    if (const std::string why = ReadQuantMethod(path.toStdString(), m); !why.empty()) {
        if (error != nullptr)
            *error = QFileInfo(path).fileName() + "：" + Q(why);
        return false;
    }
    // FLoading keeps setText and setItem from marking the method as changed.
    FLoading = true;
    edQmName->setText(Q(m.Name));
    tbQmAnalytes->setRowCount(static_cast<int>(m.Analytes.size()));
    for (size_t k = 0; k < m.Analytes.size(); ++k)
        AnalyteRow(static_cast<int>(k), m.Analytes[k]);
    FLoading = false;
    SyncConcentrationColumns();
    FMethod = std::move(m);
    // The form now mirrors FMethod exactly, so Calibrated() depends only on the analytes' Done
    // flags.
    FFormCalibrated = true;
    FTables.clear();
    FStandardNames.clear();
    FValidation.clear();
    if (Calibrated())
        ShowCalibration({});
    else
        txtQmCalibration->clear();
    SetStatus(QFileInfo(path).fileName() + (Calibrated() ? "：已校正" : "：尚未校正"));
    return true;
}

// A calibrated method is written with its calibration. Otherwise the form is parsed and written
// uncalibrated, and a form error aborts without writing.
bool TFrmQuantMethod::SaveMethod(const QString& path, QString* error)
{
    TQuantMethod m;
    if (Calibrated()) {
        m = FMethod;
    } else if (const std::string why = FormMethod(m); !why.empty()) {
        if (error != nullptr)
            *error = Q(why);
        return false;
    }
    if (const std::string why = WriteQuantMethod(m, path.toStdString()); !why.empty()) {
        if (error != nullptr)
            *error = QFileInfo(path).fileName() + "：" + Q(why);
        return false;
    }
    SetStatus(QFileInfo(path).fileName() + (Calibrated() ? "：已保存（已校正）" : "：已保存（尚未校正）"));
    return true;
}

// Adds one grid row per sample and analyte. The note shows the prediction error or whether the
// value is below or above the calibration range, and any row with a note is drawn in red.
void TFrmQuantMethod::AddResults(const std::vector<TResult>& results)
{
    for (const TResult& r : results) {
        FResults.push_back(r);
        for (size_t k = 0; k < r.Predictions.size() && k < FMethod.Analytes.size(); ++k) {
            const TQuantPrediction& p = r.Predictions[k];
            const TQuantAnalyte& a = FMethod.Analytes[k];
            const bool ok = p.Error.empty();
            // An error takes precedence over the range flags.
            const std::string note = !ok            ? p.Error
                                     : p.BelowRange ? "低于校正范围"
                                     : p.AboveRange ? "高于校正范围"
                                                    : "";
            const int row = tbQmResults->rowCount();
            tbQmResults->insertRow(row);
            const QStringList cells = {
                Q(BaseName(r.Sample)), Q(a.Name + (a.Unit.empty() ? "" : " " + a.Unit)),
                ok ? Q(Num(p.Value)) : QStringLiteral("-"),
                ok ? Q(Num(p.Low) + " – " + Num(p.High)) : QStringLiteral("-"), Q(note)};
            for (int c = 0; c < cells.size(); ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                if (!note.empty())
                    item->setForeground(Qt::red);
                tbQmResults->setItem(row, c, item);
            }
        }
    }
    tbQmResults->scrollToBottom();
}

// Runs on the GUI thread, unlike PredictFiles; it needs a calibrated method and a current curve
// from the host.
bool TFrmQuantMethod::PredictCurrent()
{
    if (!Calibrated()) {
        SetStatus(QStringLiteral("方法尚未校正"), true);
        return false;
    }
    const std::optional<TDocCurve> c = FHost.CurrentCurve ? FHost.CurrentCurve() : std::nullopt;
    if (!c) {
        SetStatus(QStringLiteral("没有当前谱线"), true);
        return false;
    }
    PredictCurve(*c);
    return true;
}

// Fires after each scan and does nothing unless the box is checked and the method is calibrated.
void TFrmQuantMethod::Scanned(const TDocCurve& curve)
{
    if (chkQmAfterScan->isChecked() && Calibrated())
        PredictCurve(curve);
}

// If the curve cannot be converted, every analyte gets the same error, so the grid still shows one
// row per analyte.
void TFrmQuantMethod::PredictCurve(const TDocCurve& curve)
{
    TResult r{GbkFieldToUtf8(curve.Info.Name), {}};
    std::vector<double> x, y;
    if (const std::string why = QuantSpectrumOf(curve, x, y); !why.empty()) {
        TQuantPrediction p;
        p.Error = why;
        r.Predictions.assign(FMethod.Analytes.size(), p);
    } else {
        r.Predictions = PredictQuant(FMethod, x, y);
    }
    AddResults({r});
    emit Predicted(1);
}

// Returns false when busy or not calibrated. An unreadable file gets error predictions for every
// analyte while the other files are still processed.
bool TFrmQuantMethod::PredictFiles(const QStringList& paths)
{
    if (Busy())
        return false;
    if (!Calibrated()) {
        SetStatus(QStringLiteral("方法尚未校正"), true);
        return false;
    }
    struct TJob {
        TQuantMethod Method;
        std::vector<std::string> Paths;
        std::vector<TResult> Results;
    };
    auto job = std::make_shared<TJob>();
    // The job uses a copy, so edits or a new calibration during the run do not affect it.
    job->Method = FMethod;
    for (const QString& p : paths)
        job->Paths.push_back(p.toStdString());
    SetStatus(QStringLiteral("正在计算 %1 个文件……").arg(paths.size()));
    Run(
        [job] {
            // Results keep the order of `paths`.
            for (const std::string& path : job->Paths) {
                TResult r{path, {}};
                std::vector<double> x, y;
                if (const std::string why = ReadSampleFile(path, x, y); !why.empty()) {
                    TQuantPrediction p;
                    p.Error = why;
                    r.Predictions.assign(job->Method.Analytes.size(), p);
                } else {
                    r.Predictions = PredictQuant(job->Method, x, y);
                }
                job->Results.push_back(std::move(r));
            }
        },
        [this, job] {
            AddResults(job->Results);
            SetStatus(QStringLiteral("已计算 %1 个文件").arg(job->Results.size()));
            emit Predicted(static_cast<int>(job->Results.size()));
        });
    return true;
}

// Writes one CSV line per sample and analyte. Failed predictions leave value, low, high and range
// empty, and range is "below", "above" or "inside".
bool TFrmQuantMethod::ExportResults(const QString& path, QString* error)
{
    std::string csv = "sample,analyte,value,low,high,unit,range,error\n";
    // A field with a comma, quote or newline is wrapped in quotes with inner quotes doubled, e.g.
    // a"b,c becomes "a""b,c".
    const auto quoted = [](const std::string& s) {
        if (s.find_first_of(",\"\n") == std::string::npos)
            return s;
        std::string q = "\"";
        for (char ch : s)
            q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        return q + "\"";
    };
    for (const TResult& r : FResults)
        for (size_t k = 0; k < r.Predictions.size() && k < FMethod.Analytes.size(); ++k) {
            const TQuantPrediction& p = r.Predictions[k];
            const TQuantAnalyte& a = FMethod.Analytes[k];
            const bool ok = p.Error.empty();
            csv += quoted(r.Sample) + "," + quoted(a.Name) + "," + (ok ? Num(p.Value, "%.10g") : "") + "," +
                   (ok ? Num(p.Low, "%.10g") : "") + "," + (ok ? Num(p.High, "%.10g") : "") + "," +
                   quoted(a.Unit) + "," +
                   (!ok            ? ""
                    : p.BelowRange ? "below"
                    : p.AboveRange ? "above"
                                   : "inside") +
                   "," + quoted(p.Error) + "\n";
        }
    // A non-zero return means the file was not written.
    if (WriteFileAtomic(path.toStdString(), csv.data(), csv.size()) != 0) {
        if (error != nullptr)
            *error = "无法写入文件 " + QFileInfo(path).fileName();
        return false;
    }
    SetStatus(QStringLiteral("结果已导出到 %1").arg(QFileInfo(path).fileName()));
    return true;
}

// Refused unless calibrated. Validation entries pair FValidation and FValidationKnown by analyte
// index, and all of them share one list of validation sample names.
bool TFrmQuantMethod::WriteCalibrationReport(const QString& path, QString* error)
{
    if (!Calibrated()) {
        if (error != nullptr)
            *error = QStringLiteral("方法尚未校正");
        return false;
    }
    TQuantCalibrationReport r;
    r.Method = FMethod;
    r.StandardNames = FStandardNames;
    r.Tables = FTables;
    // Stops at the shorter of the two vectors, so a mismatch never indexes past either.
    for (size_t k = 0; k < FValidation.size() && k < FValidationKnown.size(); ++k)
        r.Validation.push_back(
            {FValidationNames, FValidationKnown[k], FValidationPredicted[k], FValidation[k]});
    std::string why;
    if (!WriteQuantCalibrationReport(path, r, &why)) {
        if (error != nullptr)
            *error = Q(why);
        return false;
    }
    SetStatus(QStringLiteral("校正报告已写入 %1").arg(QFileInfo(path).fileName()));
    return true;
}

// Reports whatever results are held, using the current FMethod, with no calibration check.
bool TFrmQuantMethod::WriteResultsReport(const QString& path, QString* error)
{
    TQuantResultsReport r;
    r.Method = FMethod;
    for (const TResult& res : FResults) {
        r.Samples.push_back(res.Sample);
        r.Predictions.push_back(res.Predictions);
    }
    std::string why;
    if (!WriteQuantResultsReport(path, r, &why)) {
        if (error != nullptr)
            *error = Q(why);
        return false;
    }
    SetStatus(QStringLiteral("结果报告已写入 %1").arg(QFileInfo(path).fileName()));
    return true;
}

// Needs results, a calibrated method and an archive location from the host; the status shows the
// first of these that is missing.
bool TFrmQuantMethod::ArchiveResults()
{
    if (Busy())
        return false;
    const std::string location = FHost.ArchiveLocation ? FHost.ArchiveLocation() : std::string();
    if (FResults.empty() || !Calibrated() || location.empty()) {
        // Checked in that order: results, calibration, then archive.
        SetStatus(FResults.empty() ? QStringLiteral("没有结果")
                  : !Calibrated()  ? QStringLiteral("方法尚未校正")
                                   : QStringLiteral("没有谱库"),
                  true);
        return false;
    }
    struct TJob {
        TQuantMethod Method;
        std::vector<std::string> Samples;
        std::vector<std::vector<TQuantPrediction>> Predictions;
        std::string Location, Error;
        int64_t Id = 0;
    };
    // The worker gets copies, so clearing results or recalibrating during the run does not change
    // what is stored.
    auto job = std::make_shared<TJob>();
    job->Method = FMethod;
    job->Location = location;
    for (const TResult& r : FResults) {
        job->Samples.push_back(r.Sample);
        job->Predictions.push_back(r.Predictions);
    }
    SetStatus(QStringLiteral("正在存入谱库……"));
    Run(
        [job] {
            std::unique_ptr<TArchive> archive = TArchive::Open(job->Location, job->Error);
            if (archive)
                ArchiveQuantResults(*archive, job->Method, job->Samples, job->Predictions, job->Id,
                                    job->Error);
        },
        [this, job] {
            const bool ok = job->Error.empty();
            // The count is samples times analytes, e.g. 3 samples with 2 analytes gives 6.
            SetStatus(ok ? QStringLiteral("方法（#%1）与 %2 个结果已存入谱库")
                               .arg(job->Id)
                               .arg(job->Samples.size() * job->Method.Analytes.size())
                         : QStringLiteral("未能存入谱库：") + Q(job->Error),
                      !ok);
            emit Archived(ok);
        });
    return true;
}

// Each word is resolved and fetched on the worker. Found spectra become sample rows on the GUI
// thread, and words that failed are listed in the status with their reasons.
bool TFrmQuantMethod::AddArchived(const std::vector<std::string>& idsOrNames)
{
    if (Busy())
        return false;
    const std::string location = FHost.ArchiveLocation ? FHost.ArchiveLocation() : std::string();
    if (location.empty()) {
        SetStatus(QStringLiteral("没有谱库"), true);
        return false;
    }
    struct TJob {
        std::string Location;
        std::vector<std::string> Words;
        std::vector<TSample> Samples;
        std::vector<std::string> Failures;
    };
    auto job = std::make_shared<TJob>();
    job->Location = location;
    job->Words = idsOrNames;
    // If the archive cannot be opened, every word fails with the open error.
    Run(
        [job] {
            std::string error;
            std::unique_ptr<TArchive> archive = TArchive::Open(job->Location, error);
            for (const std::string& word : job->Words) {
                int64_t id = 0;
                TDocCurve curve;
                TScanDateTime date;
                TArchiveEntry entry;
                TSample s;
                // A lookup that succeeds but yields id 0 means no entry; a failed lookup leaves id
                // 0 with the lookup's own error.
                if (archive && archive->Resolve(word, id, error) && id == 0)
                    error = "谱库中没有";
                if (archive && id != 0 && archive->Get(id, curve, date, entry, error))
                    error = QuantSpectrumOf(curve, s.X, s.Y);
                // After a successful Get, `error` holds the conversion result, which is empty when
                // the spectrum is usable.
                if (!archive || id == 0 || !error.empty()) {
                    job->Failures.push_back(word + "：" + error);
                    continue;
                }
                // Names read "#id name", so the archive number stays visible in the sample list.
                s.Name = QStringLiteral("#%1 %2").arg(id).arg(Q(entry.Name));
                job->Samples.push_back(std::move(s));
            }
        },
        [this, job] {
            const int added = static_cast<int>(job->Samples.size());
            for (TSample& s : job->Samples)
                AddSampleRow(std::move(s));
            std::string failures;
            for (const std::string& f : job->Failures)
                failures += (failures.empty() ? "" : "；") + f;
            SetStatus(failures.empty()
                          ? QStringLiteral("已从谱库添加 %1 条谱线").arg(added)
                          : QStringLiteral("已从谱库添加 %1 条谱线；未添加：").arg(added) + Q(failures),
                      !failures.empty());
            emit Added(added);
        });
    return true;
}
