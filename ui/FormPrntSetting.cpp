/*
 * Builds the print-settings dialog and passes its state to the report library. The size edits are
 * read by ReadTexts, corrected through ValidateLayout or DeriveLayout into FSizes, and written
 * back. The first three boxes and the flags handed in from outside form Blocks(), and the lists
 * are held in FLists. Each relevant change redraws a small preview, which renders the first page
 * at a scale that fits the label. OnPrint and OnPrintPreview draw the full report from Source(),
 * which needs SetSource to have supplied a graph and a model.
 */
#include "ui/FormPrntSetting.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "plot/SpGraph735.h"
#include "ui/DialogStyle.h"
#include "ui/NumericText.h"

namespace {

// Pixel spacing of the fixed grid the six check boxes are placed on.
constexpr int kBoxRowGap = 28;  // between the two rows of check boxes
constexpr int kBoxColumn = 96;

// A narrow edit for one size in centimetres.
QLineEdit* SizeEdit(QWidget* parent, const char* name, const QString& text)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(56);
    return edit;
}

// Places the box absolutely inside FBoxes at column × 96 and row × 28 pixels, with no layout.
QCheckBox* Box(QWidget* parent, const char* name, const QString& text, int column, int row, bool checked)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    box->adjustSize();
    box->move(column * kBoxColumn, row * kBoxRowGap);
    return box;
}

void AddSizeRow(QGridLayout* grid, int row, const QString& label, QLineEdit* edit)
{
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("厘米")), row, 2);
}

// A line width in millimetres, kept within kPrintLineMinMm..kPrintLineMaxMm and stepped by 0.05.
QDoubleSpinBox* WidthBox(QWidget* parent, const char* name, float mm)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(2);
    box->setRange(kPrintLineMinMm, kPrintLineMaxMm);
    box->setSingleStep(0.05);
    box->setValue(mm);
    box->setSuffix(QStringLiteral(" 毫米"));
    return box;
}

}  // namespace

TFormPrntSetting::TFormPrntSetting(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPrntSetting"));
    setWindowTitle(QStringLiteral("打印设置"));
    // Above the main window (whose transient it is), not above every window:
    // a modal window or a file dialog opened later must come above it.
    setModal(false);

    rbPortrait = new QRadioButton(QStringLiteral("纵向打印"), this);
    rbPortrait->setObjectName(QStringLiteral("rbPortrait"));
    rbPortrait->setChecked(true);
    rbLandscape = new QRadioButton(QStringLiteral("横向打印"), this);
    rbLandscape->setObjectName(QStringLiteral("rbLandscape"));
    auto* orientation = new QGroupBox(QStringLiteral("打印方向"), this);
    auto* orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(rbPortrait);
    orientationLayout->addWidget(rbLandscape);

    // Starting texts only. showEvent runs DeriveLayout, which corrects them before the window is
    // seen.
    EditLeft = SizeEdit(this, "EditLeft", QStringLiteral("0.0"));
    EditRight = SizeEdit(this, "EditRight", QStringLiteral("0.0"));
    EditTop = SizeEdit(this, "EditTop", QStringLiteral("0.0"));
    EditPutuHeight = SizeEdit(this, "EditPutuHeight", QStringLiteral("12.0"));
    EditPutuWidth = SizeEdit(this, "EditPutuWidth", QStringLiteral("18.0"));
    // The width is derived from the paper and margins, so the operator cannot type it.
    EditPutuWidth->setReadOnly(true);
    auto* sizes = new QGroupBox(QStringLiteral("尺寸"), this);
    auto* grid = new QGridLayout(sizes);
    AddSizeRow(grid, 0, QStringLiteral("左边距:"), EditLeft);
    AddSizeRow(grid, 1, QStringLiteral("右边距:"), EditRight);
    AddSizeRow(grid, 2, QStringLiteral("上边距:"), EditTop);
    AddSizeRow(grid, 3, QStringLiteral("谱图高度:"), EditPutuHeight);
    AddSizeRow(grid, 4, QStringLiteral("谱图宽度:"), EditPutuWidth);
    // The width edit is left out of both filters because it is read-only. The other four edits
    // recompute the layout on each key release.
    for (QLineEdit* e : {EditLeft, EditRight, EditTop, EditPutuHeight}) {
        InstallNumericFilter(e);
        e->installEventFilter(this);
    }

    FBoxes = new QWidget(this);
    CBBegin = Box(FBoxes, "CBBegin", QStringLiteral("标题栏"), 0, 0, true);
    CBPara = Box(FBoxes, "CBPara", QStringLiteral("测量参数"), 1, 0, true);
    CBChangInfo = Box(FBoxes, "CBChangInfo", QStringLiteral("厂商信息"), 2, 0, true);
    CBPrnFJ = Box(FBoxes, "CBPrnFJ", QStringLiteral("打印峰尖"), 0, 1, false);
    CBPrnFG = Box(FBoxes, "CBPrnFG", QStringLiteral("打印峰谷"), 1, 1, false);
    CBPrnData = Box(FBoxes, "CBPrnData", QStringLiteral("打印数据"), 2, 1, false);
    // An indicator is enabled only through RestoreIndicator, while its list window's flag is set.
    for (QCheckBox* b : {CBPrnFJ, CBPrnFG, CBPrnData})
        b->setEnabled(false);
    // The boxes are placed by move() rather than a layout, so the container needs an explicit
    // size: three columns and two rows.
    FBoxes->setFixedSize(3 * kBoxColumn + 8, 2 * kBoxRowGap);

    CBToPdf = new QCheckBox(QStringLiteral("打印到PDF文件"), this);
    CBToPdf->setObjectName(QStringLiteral("CBToPdf"));

    // Each spin box starts from FSizes' line widths. Its changes go straight into FSizes.Lines for
    // the next preview or print.
    SpinCurveWidth = WidthBox(this, "SpinCurveWidth", FSizes.Lines.CurveMm);
    SpinGridWidth = WidthBox(this, "SpinGridWidth", FSizes.Lines.GridMm);
    auto* widths = new QHBoxLayout;
    widths->addWidget(new QLabel(QStringLiteral("谱线线宽:")));
    widths->addWidget(SpinCurveWidth);
    widths->addWidget(new QLabel(QStringLiteral("网格线宽:")));
    widths->addWidget(SpinGridWidth);
    connect(SpinCurveWidth, &QDoubleSpinBox::valueChanged, this,
            [this](double mm) { FSizes.Lines.CurveMm = static_cast<float>(mm); });
    connect(SpinGridWidth, &QDoubleSpinBox::valueChanged, this,
            [this](double mm) { FSizes.Lines.GridMm = static_cast<float>(mm); });

    FPreview = QImage(PreviewWidth, PreviewHeight, QImage::Format_RGB32);
    FPreview.fill(Qt::white);
    IMPre = new QLabel(this);
    IMPre->setObjectName(QStringLiteral("IMPre"));
    IMPre->setFixedSize(PreviewWidth, PreviewHeight);
    auto* preview = new QGroupBox(QStringLiteral("打印预览"), this);
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->addWidget(IMPre);

    BTPrint = MakeButton(this, QStringLiteral("BTPrint"), QStringLiteral("打印"), true);
    BTPreview = MakeButton(this, QStringLiteral("BTPreview"), QStringLiteral("打印预览…"));
    BTCancel = MakeButton(this, QStringLiteral("BTCancel"), QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BTPrint);
    buttons->addWidget(BTPreview);
    buttons->addWidget(BTCancel);

    auto* left = new QVBoxLayout;
    left->addWidget(orientation);
    left->addWidget(sizes);
    left->addWidget(FBoxes);
    left->addLayout(widths);
    left->addWidget(CBToPdf);
    left->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(preview);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // toggled fires for both radio buttons on a switch. Reacting only to the one turning on sets
    // the orientation once.
    connect(rbPortrait, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetOrientation(false);
    });
    connect(rbLandscape, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetOrientation(true);
    });
    // Turning a block on or off changes the space left for the plot, so the layout is derived
    // again before the redraw.
    for (QCheckBox* b : {CBBegin, CBPara, CBChangInfo})
        connect(b, &QCheckBox::toggled, this, [this] {
            DeriveLayout();
            DrawPreview();
        });
    // Clicking a box would flip it. Putting back the stored flag makes the indicators
    // display-only; only the Set… methods change them.
    connect(CBPrnFJ, &QCheckBox::clicked, this, [this] { RestoreIndicator(CBPrnFJ, FPeaks); });
    connect(CBPrnFG, &QCheckBox::clicked, this, [this] { RestoreIndicator(CBPrnFG, FValleys); });
    connect(CBPrnData, &QCheckBox::clicked, this, [this] { RestoreIndicator(CBPrnData, FData); });
    connect(BTPrint, &QPushButton::clicked, this, &TFormPrntSetting::OnPrint);
    connect(BTPreview, &QPushButton::clicked, this, &TFormPrntSetting::OnPrintPreview);
    connect(BTCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Until SetSource is called, Source() is empty.
    DrawPreview();
}

TFormPrntSetting::~TFormPrntSetting() = default;

void TFormPrntSetting::SetSource(TSpGraph735* graph, TApparaZQ735* model, TScanDateTime* date)
{
    // The pointers are only stored; the preview shows them at its next redraw.
    FGraph = graph;
    FModel = model;
    FDate = date;
}

// --- flags and lists -----------------------------------------------------------

void TFormPrntSetting::RestoreIndicator(QCheckBox* box, bool flag)
{
    box->setChecked(flag);
    box->setEnabled(flag);
}

void TFormPrntSetting::SetPrintPeaks(bool on)
{
    FPeaks = on;
    RestoreIndicator(CBPrnFJ, on);
    DrawPreview();
}

void TFormPrntSetting::SetPrintValleys(bool on)
{
    FValleys = on;
    RestoreIndicator(CBPrnFG, on);
    DrawPreview();
}

void TFormPrntSetting::SetPrintData(bool on)
{
    FData = on;
    RestoreIndicator(CBPrnData, on);
    DrawPreview();
}

void TFormPrntSetting::SetPeakRows(std::vector<TReportRow> peaks, std::vector<TReportRow> valleys,
                                   const TSpCurveZQ735* curve)
{
    // The curve is kept so that OnPrint can check through PeakListsOfPrintedCurve that the lists
    // belong to the printed curve.
    FLists.PeakCurve = curve;
    FLists.Peaks = std::move(peaks);
    FLists.Valleys = std::move(valleys);
    DrawPreview();
}

void TFormPrntSetting::SetDataRows(std::vector<TReportRow> rows, int interval)
{
    FLists.Data = std::move(rows);
    FLists.DataInterval = interval;
    DrawPreview();
}

TReportBlocks TFormPrntSetting::Blocks() const
{
    // The title, parameter and maker blocks follow their boxes. The three lists follow the flags
    // handed in, not the indicator boxes.
    TReportBlocks b;
    b.Title = CBBegin->isChecked();
    b.Params = CBPara->isChecked();
    b.Maker = CBChangInfo->isChecked();
    b.Peaks = FPeaks;
    b.Valleys = FValleys;
    b.Data = FData;
    return b;
}

// --- sizes ------------------------------------------------------------------------

TReportSizeTexts TFormPrntSetting::ReadTexts() const
{
    TReportSizeTexts t;
    t.Left = EditLeft->text().toStdString();
    t.Right = EditRight->text().toStdString();
    t.Top = EditTop->text().toStdString();
    t.PlotWidth = EditPutuWidth->text().toStdString();
    t.PlotHeight = EditPutuHeight->text().toStdString();
    return t;
}

void TFormPrntSetting::WriteTexts(const TReportSizeTexts& t)
{
    // Sizes below 10 come as " 9.6"; the blank is left off, or the numeric
    // filter would drop it with a beep for a key nobody pressed.
    auto put = [](QLineEdit* edit, const std::string& text) {
        // setText is skipped when the text is unchanged, which keeps the cursor where the operator
        // is typing during the key-release updates.
        const QString s = QString::fromStdString(text).trimmed();
        if (edit->text() != s)
            edit->setText(s);
    };
    put(EditLeft, t.Left);
    put(EditRight, t.Right);
    put(EditTop, t.Top);
    put(EditPutuWidth, t.PlotWidth);
    put(EditPutuHeight, t.PlotHeight);
}

void TFormPrntSetting::ValidateLayout()
{
    // The free function reads the texts into FSizes and may correct them. The corrected texts are
    // shown again.
    TReportSizeTexts t = ReadTexts();
    ::ValidateLayout(t, FSizes);
    WriteTexts(t);
}

void TFormPrntSetting::DeriveLayout()
{
    TReportSizeTexts t = ReadTexts();
    ::DeriveLayout(t, FSizes);
    WriteTexts(t);
}

void TFormPrntSetting::SetOrientation(bool landscape)
{
    // Landscape prints its lists too (on the pages after the plot's), so the
    // list indicators stay where they are.
    SetReportOrientation(FSizes, landscape);
    // A new orientation changes the paper, so the plot width and height are derived again.
    DeriveLayout();
    DrawPreview();
}

void TFormPrntSetting::showEvent(QShowEvent* event)
{
    // Without a printer the report can only go to a file. Asked at every
    // showing: a printer may have been set up meanwhile.
    const bool printer = HasDefaultPrinter();
    if (!printer)
        CBToPdf->setChecked(true);
    CBToPdf->setEnabled(printer);
    // Runs before the base showEvent, so the window first appears with corrected sizes and a
    // current preview.
    DeriveLayout();
    DrawPreview();
    QDialog::showEvent(event);
}

bool TFormPrntSetting::eventFilter(QObject* watched, QEvent* event)
{
    // On key release the edit already holds the new character. The height does not change the plot
    // width, so it is only validated; a margin changes the width, so the layout is derived.
    if (event->type() == QEvent::KeyRelease) {
        if (watched == EditPutuHeight) {
            ValidateLayout();
            DrawPreview();
            ValidateLayout();
        } else if (watched == EditLeft || watched == EditRight || watched == EditTop) {
            DeriveLayout();
            DrawPreview();
            ValidateLayout();
        }
    }
    // The event is never consumed; the edit still handles the key.
    return QDialog::eventFilter(watched, event);
}

// --- preview ----------------------------------------------------------------------

void TFormPrntSetting::DrawPreview()
{
    // The first page as it prints on the nominal paper, drawn at the
    // preview's scale (lines stay a pixel wide and dark), with the number
    // of pages under it.
    constexpr int kCountLine = 18;
    // At 25.4 dots per inch one unit is one millimetre, so mm gives the sheet's size in
    // millimetres.
    const TReportPaper mm = NominalReportPaper(FSizes.Landscape, 25.4);  // a pixel a millimetre
    // The dpi makes the sheet fit the label, leaving room for the page-count line. Example: a 200
    // × 300 mm sheet gives min(196/200, 162/300) = 0.54 pixels per millimetre, which is about 13.7
    // dpi, for a sheet about 108 × 162 pixels.
    const double dpi = 25.4 * std::min((PreviewWidth - 12.0) / mm.SheetWidth,
                                       (PreviewHeight - kCountLine - 4.0) / mm.SheetHeight);
    int pages = 1;
    const QImage sheet = RenderReportSheet(Source(), Blocks(), FLists, FSizes, ReadTexts(), dpi, &pages);
    // Centred across the label, 4 pixels below its top edge.
    const QRect page(QPoint((PreviewWidth - sheet.width()) / 2, 4), sheet.size());

    FPreview.fill(palette().color(QPalette::Window));
    QPainter p(&FPreview);
    p.setPen(Qt::gray);
    p.setBrush(Qt::white);
    // Further pages as sheets behind the first.
    for (int i = std::min(pages - 1, 2); i >= 1; --i)
        p.drawRect(page.translated(2 * i, -2 * i).adjusted(0, 0, -1, -1));
    p.drawImage(page.topLeft(), sheet);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by one pixel so the black frame falls on the sheet's last row and
    // column, not beyond them.
    p.drawRect(page.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(0, PreviewHeight - kCountLine, PreviewWidth, kCountLine), Qt::AlignCenter,
               QStringLiteral("共 %1 页").arg(pages));
    p.end();
    FPreviewPages = pages;
    IMPre->setPixmap(QPixmap::fromImage(FPreview));
}

// --- printing ---------------------------------------------------------------------

TReportSource TFormPrntSetting::Source() const
{
    TReportSource s;
    s.Graph = FGraph;
    s.Date = FDate;
    // Params stays null without both a model and a graph. OnPrint and OnPrintPreview treat that as
    // nothing to print.
    if (FModel != nullptr && FGraph != nullptr)
        s.Params = FModel->ParamsOfSlot(FGraph->CurrentIndex());
    return s;
}

bool TFormPrntSetting::PrintSpectrumReport(QPainter& painter)
{
    TReportSizeTexts t = ReadTexts();
    // The library may correct the size texts it is given, so they are written back to the edits.
    const bool printed = DrawSpectrumReport(painter, Source(), Blocks(), FLists, FSizes, t);
    WriteTexts(t);
    return printed;
}

bool TFormPrntSetting::PrintToPdf(const QString& path)
{
    TReportSizeTexts t = ReadTexts();
    std::string error;
    const bool printed = PrintSpectrumReportToPdf(path, Source(), Blocks(), FLists, FSizes, t, &error);
    WriteTexts(t);
    // The message shows the library's error text followed by the path.
    if (!printed)
        QMessageBox::warning(this, QStringLiteral("打印"),
                             QString::fromStdString(error) + QStringLiteral(" ") + path);
    return printed;
}

bool TFormPrntSetting::HasDefaultPrinter() const
{
    return !QPrinterInfo::defaultPrinter().isNull();
}

QString TFormPrntSetting::AskPdfPath()
{
    // A chooser set with SetPdfPathChooser replaces the file dialog entirely.
    if (FChoosePdf)
        return FChoosePdf();
    QFileDialog dialog(this, QStringLiteral("打印到文件"), QString(), QStringLiteral("PDF文件 (*.pdf)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets ".pdf".
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

void TFormPrntSetting::SetupPrinter(QPrinter& printer) const
{
    printer.setPageOrientation(FSizes.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(QStringLiteral("红外分光光度计ZQ735"));
}

void TFormPrntSetting::OnPrint()
{
    // With no curve or no record there is nothing to print, and the window just closes.
    if (!CanPrintReport(FGraph) || Source().Params == nullptr) {
        hide();
        return;
    }
    // The report is still printed; the message only tells the operator that the peak lists are
    // left out.
    if ((FPeaks || FValleys) && !PeakListsOfPrintedCurve(FGraph, FLists))
        QMessageBox::information(this, QStringLiteral("打印"),
                                 QStringLiteral("峰值列表不是当前谱线的检索结果，不打印峰值列表"));
    // The printer is checked again here, because one may have disappeared since the window was
    // shown.
    if (CBToPdf->isChecked() || !HasDefaultPrinter()) {
        const QString path = AskPdfPath();
        // Cancelling the file dialog or a failed write keeps the window open, so the operator can
        // try again.
        if (path.isEmpty())
            return;
        if (!PrintToPdf(path))
            return;
    } else {
        QPrinter printer(QPrinter::HighResolution);
        SetupPrinter(printer);
        QPainter painter;
        // If the printer cannot start a document, the window stays open after the warning.
        if (!painter.begin(&printer)) {
            QMessageBox::warning(this, QStringLiteral("打印"), QStringLiteral("打印机无法打印"));
            return;
        }
        PrintSpectrumReport(painter);
        painter.end();
    }
    // The window closes only after a successful print.
    hide();
}

void TFormPrntSetting::OnPrintPreview()
{
    if (!CanPrintReport(FGraph) || Source().Params == nullptr)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // With no printer, PDF output gives the preview dialog a printer it can paint on.
    if (!HasDefaultPrinter())
        printer.setOutputFormat(QPrinter::PdfFormat);
    SetupPrinter(printer);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        // The preview shows the pages without changing the window's sizes.
        TReportSizes sizes = FSizes;
        TReportSizeTexts t = ReadTexts();
        QPainter painter(target);
        // The copied sizes and texts are local, so nothing corrected during the preview reaches
        // the edits or FSizes.
        DrawSpectrumReport(painter, Source(), Blocks(), FLists, sizes, t);
    });
    dialog.exec();
}
