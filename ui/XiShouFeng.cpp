/*
 * The peak table dialog. Fill copies the search's lists into member vectors and rebuilds both
 * grids from them through Rows, one row per abscissa, enabling a print box only for a non-empty
 * list. The print options join each box with FShowing, which showEvent and hideEvent keep up to
 * date. PassPrintOptions emits both options after every fill, show and hide, while a box's click
 * emits its own. The copy commands leave out the band columns unless cbBandColumns is ticked.
 */
#include "ui/XiShouFeng.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/DialogStyle.h"
#include "ui/StringGrid.h"

namespace {

// The three columns of the table and the two band columns beside them.
constexpr int kPartColumns = 3;
constexpr int kColumns = 5;

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

std::vector<QStringList> Rows(const std::vector<float>& x, const std::vector<float>& y,
                              const std::vector<TBandMetrics>& bands)
{
    std::vector<QStringList> rows;
    for (size_t i = 0; i < x.size(); ++i) {
        QStringList cells{QString::number(i + 1), Text(PeakAbscissaText(x[i])), Text(PeakValueText(y[i]))};
        // Band cells come only where a band exists for that index; SetBody leaves the others
        // blank.
        if (i < bands.size())
            cells << Text(BandFwhmText(bands[i])) << Text(BandAreaText(bands[i]));
        rows.push_back(cells);
    }
    return rows;
}

QString BandFwhmHeader()
{
    return QStringLiteral("半高宽(%1)").arg(QString::fromUtf8(kBandFwhmUnit));
}

QString BandAreaHeader()
{
    return QStringLiteral("面积(%1)").arg(QString::fromUtf8(kBandAreaUnit));
}

void SizeColumns(TStringGrid* grid)
{
    const QFontMetrics fm = grid->fontMetrics();
    const int pad = 10;
    // Each column fits a sample of its widest expected text plus padding; the band columns take
    // the wider of sample and title so the unit in the title is not cut.
    grid->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("0000")) + pad);
    grid->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("00000.000")) + pad);
    grid->setColumnWidth(2, fm.horizontalAdvance(QStringLiteral("峰尖数值")) + pad);
    grid->setColumnWidth(
        3, std::max(fm.horizontalAdvance(QStringLiteral("00000.0")), fm.horizontalAdvance(BandFwhmHeader())) +
               pad);
    grid->setColumnWidth(4, std::max(fm.horizontalAdvance(QStringLiteral("00000.000")),
                                     fm.horizontalAdvance(BandAreaHeader())) +
                                pad);
}

}  // namespace

TXiShouFeng::TXiShouFeng(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("XiShouFeng"));
    setWindowTitle(QStringLiteral("峰值列表"));
    // Above the main window (whose transient it is), not above every window:
    // a modal window or a file dialog opened later must come above it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    StringGrid1 = new TStringGrid(QStringLiteral("StringGrid1"),
                                  {QStringLiteral("序号"), QStringLiteral("波长"), QStringLiteral("峰尖数值"),
                                   BandFwhmHeader(), BandAreaHeader()},
                                  this);
    StringGrid2 = new TStringGrid(QStringLiteral("StringGrid2"),
                                  {QStringLiteral("序号"), QStringLiteral("波长"), QStringLiteral("峰谷数值"),
                                   BandFwhmHeader(), BandAreaHeader()},
                                  this);
    StringGrid1->AddMenuCommand(QStringLiteral("mnCopy1"), QStringLiteral("复制(&C)"),
                                [this] { CopySelection(StringGrid1); });
    StringGrid1->AddMenuCommand(QStringLiteral("mnCopyAll1"), QStringLiteral("复制全部(&A)"),
                                [this] { CopyAll(StringGrid1); });
    StringGrid2->AddMenuCommand(QStringLiteral("mnCopy2"), QStringLiteral("复制(&A)"),
                                [this] { CopySelection(StringGrid2); });
    StringGrid2->AddMenuCommand(QStringLiteral("mnCopyAll2"), QStringLiteral("复制全部(&A)"),
                                [this] { CopyAll(StringGrid2); });
    for (TStringGrid* g : {StringGrid1, StringGrid2}) {
        SizeColumns(g);
        int width = 4;
        for (int c = 0; c < kColumns; ++c)
            width += g->columnWidth(c);
        // The minimum width fits all five columns, a small border and a vertical scroll bar.
        g->setMinimumSize(width + g->style()->pixelMetric(QStyle::PM_ScrollBarExtent), 260);
    }

    cbPrintFJ = new QCheckBox(QStringLiteral("打印峰尖"), this);
    cbPrintFJ->setObjectName(QStringLiteral("cbPrintFJ"));
    cbPrintFG = new QCheckBox(QStringLiteral("打印峰谷"), this);
    cbPrintFG->setObjectName(QStringLiteral("cbPrintFG"));
    cbBandColumns = new QCheckBox(QStringLiteral("含半高宽和面积"), this);
    cbBandColumns->setObjectName(QStringLiteral("cbBandColumns"));
    // clicked fires only on the operator's clicks, not on Fill's setChecked, whose changes
    // PassPrintOptions announces instead.
    connect(cbPrintFJ, &QCheckBox::clicked, this, [this] { emit PrintPeaksChanged(PrintPeaks()); });
    connect(cbPrintFG, &QCheckBox::clicked, this, [this] { emit PrintValleysChanged(PrintValleys()); });
    connect(cbBandColumns, &QCheckBox::toggled, this, &TXiShouFeng::BandColumnsChanged);

    auto* ok = MakeButton(this, QStringLiteral("btnOK"), QStringLiteral("确定"), true);
    // Closing hides the dialog, so hideEvent withdraws the print options.
    connect(ok, &QPushButton::clicked, this, &QDialog::close);

    auto* grids = new QHBoxLayout;
    auto column = [&](const QString& title, TStringGrid* grid, QCheckBox* box) {
        auto* group = new QGroupBox(title, this);
        auto* v = new QVBoxLayout(group);
        v->addWidget(grid);
        v->addWidget(box);
        grids->addWidget(group);
    };
    column(QStringLiteral("峰尖"), StringGrid1, cbPrintFJ);
    column(QStringLiteral("峰谷"), StringGrid2, cbPrintFG);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbBandColumns);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grids);
    layout->addLayout(buttons);

    // Filling with no lists leaves both grids with only their titles and both print boxes unticked
    // and disabled.
    Fill(nullptr, nullptr, nullptr, nullptr, 0, 0);
}

void TXiShouFeng::Fill(const float* peakX, const float* peakY, const float* valleyX, const float* valleyY,
                       int peakCount, int valleyCount, const TBandMetrics* peakBands,
                       const TBandMetrics* valleyBands)
{
    // A null pointer or a count of zero or less leaves the vector empty.
    auto copy = [](const auto* from, int n, auto& to) {
        to.clear();
        if (from != nullptr && n > 0)
            to.assign(from, from + n);
    };
    copy(peakX, peakCount, FPeakX);
    copy(peakY, peakCount, FPeakY);
    copy(valleyX, valleyCount, FValleyX);
    copy(valleyY, valleyCount, FValleyY);
    // The band lists are read with the peak and valley counts, so a non-null band array must hold
    // that many entries.
    copy(peakBands, peakCount, FPeakBands);
    copy(valleyBands, valleyCount, FValleyBands);
    // A null value list beside a non-null abscissa list leaves a value of 0 for each abscissa,
    // keeping the lengths equal for the grids and the printout.
    FPeakY.resize(FPeakX.size());
    FValleyY.resize(FValleyX.size());
    StringGrid1->SetBody(Rows(FPeakX, FPeakY, FPeakBands));
    StringGrid2->SetBody(Rows(FValleyX, FValleyY, FValleyBands));

    for (auto [box, empty] : {std::pair{cbPrintFJ, FPeakX.empty()}, std::pair{cbPrintFG, FValleyX.empty()}}) {
        // An empty list unticks its box as well as disabling it, so a later non-empty fill starts
        // unticked.
        if (empty)
            box->setChecked(false);
        box->setEnabled(!empty);
    }
    PassPrintOptions();
}

bool TXiShouFeng::PrintPeaks() const
{
    return cbPrintFJ->isEnabled() && cbPrintFJ->isChecked() && FShowing;
}

bool TXiShouFeng::PrintValleys() const
{
    return cbPrintFG->isEnabled() && cbPrintFG->isChecked() && FShowing;
}

bool TXiShouFeng::BandColumns() const
{
    return cbBandColumns->isChecked();
}

void TXiShouFeng::PassPrintOptions()
{
    emit PrintPeaksChanged(PrintPeaks());
    emit PrintValleysChanged(PrintValleys());
}

void TXiShouFeng::CopySelection(TStringGrid* grid)
{
    // Without band columns lastColumn is 2, so only ordinal, abscissa and value are copied.
    PutOnClipboard(grid->BlockText(grid->SelectedBlock(), BandColumns() ? -1 : kPartColumns - 1));
}

void TXiShouFeng::CopyAll(TStringGrid* grid)
{
    grid->SelectWholeGrid();
    // This QRect takes origin and size: with 5 columns and 4 rows its right edge is column 4 and
    // its bottom row 3, titles included.
    PutOnClipboard(grid->BlockText(QRect(0, 0, grid->columnCount(), grid->rowCount()),
                                   BandColumns() ? -1 : kPartColumns - 1));
}

void TXiShouFeng::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows and hides come from the window system, such as minimising and restoring,
    // and leave the print options as they are.
    if (event->spontaneous())
        return;
    // Centred on the desktop when it opens, where the operator left it after.
    if (!FShowing)
        CentreOnDesktop(this);
    FShowing = true;
    PassPrintOptions();
}

void TXiShouFeng::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    FShowing = false;
    PassPrintOptions();
}
