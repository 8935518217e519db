/*
 * Builds the non-modal data table: a grid whose rows come from DataTableRow over the stored
 * columns, plus the "打印数据" box and an interval edit with up-down arrows. Fill copies the columns,
 * rebuilds the grid, sets the interval's range from the row count and announces the print flag
 * again. FShowing is set by showEvent and cleared by hideEvent, and PrintData requires it, so the
 * flag is on only while the table is showing. The copy commands are reached from the grid's pop-up
 * menu.
 */
#include "ui/FormDataTable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/DialogStyle.h"
#include "ui/StringGrid.h"
#include "ui/UpDown.h"

namespace {

// Digits only, and none that would take the interval past the last row.
class TIntervalValidator : public QIntValidator {
public:
    using QIntValidator::QIntValidator;
    // When the base validator calls a number Intermediate, the edit would still accept it as a
    // partial entry. Turning that case into Invalid when the number is above top() refuses the
    // keystroke. Example: with top 99, typing "150" is refused.
    State validate(QString& input, int& pos) const override
    {
        const State s = QIntValidator::validate(input, pos);
        bool ok = false;
        const int v = input.toInt(&ok);
        // An empty text fails toInt (ok is false), so it stays Intermediate and the edit can be
        // cleared while typing.
        return s == Intermediate && ok && v > top() ? Invalid : s;
    }
};

QStringList Cells(const std::vector<std::string>& cells)
{
    QStringList out;
    for (const std::string& c : cells)
        out << QString::fromStdString(c);
    return out;
}

}  // namespace

TFormDataTable::TFormDataTable(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDataTable"));
    setWindowTitle(QStringLiteral("数据列表"));
    // Above the main window (whose transient it is), not above every window:
    // a modal window or a file dialog opened later must come above it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    // The grid's first header comes from row 0 of empty columns. Fill replaces it later.
    StringGrid1 =
        new TStringGrid(QStringLiteral("StringGrid1"), Cells(DataTableRow(TDataTableColumns{}, 0)), this);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    FitColumns();
    StringGrid1->AddMenuCommand(QStringLiteral("mnCopy"), QStringLiteral("复制(&A)"),
                                [this] { CopySelection(); });
    StringGrid1->AddMenuCommand(QStringLiteral("mnCopyAll"), QStringLiteral("复制全部(&A)"),
                                [this] { CopyAll(); });

    cbPrintData = new QCheckBox(QStringLiteral("打印数据"), this);
    cbPrintData->setObjectName(QStringLiteral("cbPrintData"));
    connect(cbPrintData, &QCheckBox::clicked, this, &TFormDataTable::PrintDataClicked);
    edJG = new QLineEdit(this);
    edJG->setObjectName(QStringLiteral("edJG"));
    edJG->setFixedWidth(60);
    // A long table needs large intervals: they are typed, the arrows fine-tune.
    FIntervalRange = new TIntervalValidator(0, 0, edJG);
    edJG->setValidator(FIntervalRange);
    udJG = new TUpDown(QStringLiteral("udJG"), edJG, 0, 0, this);
    udJG->SetPosition(0);
    connect(edJG, &QLineEdit::textChanged, this, [this] { emit IntervalChanged(Interval()); });
    // Once left, the edit shows the interval in use ("007" as 7).
    connect(edJG, &QLineEdit::editingFinished, this, [this] { udJG->SetPosition(udJG->Position()); });

    auto* ok = MakeButton(this, QStringLiteral("btnOK"), QStringLiteral("确定"), true);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);

    auto* controls = new QHBoxLayout;
    controls->addWidget(cbPrintData);
    controls->addSpacing(8);
    controls->addWidget(new QLabel(QStringLiteral("数据间隔"), this));
    controls->addWidget(edJG);
    controls->addWidget(udJG);
    controls->addStretch();
    controls->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1);
    layout->addLayout(controls);

    // Empty columns give a 0..0 range and an unticked, disabled print box, so PrintData starts
    // false.
    Fill(TDataTableColumns{});
}

void TFormDataTable::Fill(const TDataTableColumns& columns)
{
    FColumns = columns;
    // Only as many rows as the shorter of X and Y. Extra values in the longer column are not
    // listed.
    const auto n = static_cast<int>(std::min(FColumns.X.size(), FColumns.Y.size()));
    StringGrid1->SetHeader(Cells(DataTableRow(FColumns, 0)));
    std::vector<QStringList> rows;
    rows.reserve(static_cast<size_t>(n));
    // Row 0 is the header, so the body rows are 1..n.
    for (int r = 1; r <= n; ++r)
        rows.push_back(Cells(DataTableRow(FColumns, r)));
    StringGrid1->SetBody(rows);
    FitColumns();

    if (n <= 0)
        cbPrintData->setChecked(false);
    cbPrintData->setEnabled(n > 0);
    // The interval is the number of rows skipped, so at most n - 1. Example: 1000 rows give a
    // range of 0..999 and a start of 99, so rows 1, 101, 201 and so on print.
    const int max = n > 0 ? n - 1 : 0;
    udJG->SetRange(0, max);
    FIntervalRange->setRange(0, max);
    udJG->SetPosition(max / 10);
    // Filling can enable, disable or untick the box, so the flag is announced again and the
    // interval controls follow it.
    PrintDataClicked();
}

void TFormDataTable::FitColumns()
{
    // Each column as wide as its widest text, so that no ordinal, abscissa or
    // value is ever cut to "…".
    const QFontMetrics fm = StringGrid1->fontMetrics();
    // The focus-frame margin on each side plus one pixel, and 6 more, keep the text clear of the
    // cell border.
    const int padding =
        2 * (StringGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, StringGrid1) + 1) + 6;
    const int minimum[3] = {30, 59, 80};
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        int widest = 0;
        for (int r = 0; r < StringGrid1->rowCount(); ++r)
            if (const QTableWidgetItem* it = StringGrid1->item(r, c))
                widest = std::max(widest, fm.horizontalAdvance(it->text()));
        const int width = std::max(minimum[c], widest + padding);
        StringGrid1->setColumnWidth(c, width);
        total += width;
    }
    // The grid is made wide enough for all three columns plus a vertical scroll bar, so no column
    // is squeezed. The minimum height is 360.
    StringGrid1->setMinimumSize(total + 6 + StringGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                                360);
}

bool TFormDataTable::PrintData() const
{
    // Requires FShowing, so a hidden table never asks the report to print its data.
    return cbPrintData->isEnabled() && cbPrintData->isChecked() && FShowing;
}

int TFormDataTable::Interval() const
{
    return udJG->Position();
}

void TFormDataTable::PrintDataClicked()
{
    const bool ticked = cbPrintData->isEnabled() && cbPrintData->isChecked();
    udJG->setEnabled(ticked);
    edJG->setEnabled(ticked);
    emit PrintDataChanged(PrintData());
}

void TFormDataTable::CopySelection()
{
    // Copies whatever block the grid reports as selected. With rows selected whole, that is full
    // rows.
    PutOnClipboard(StringGrid1->BlockText(StringGrid1->SelectedBlock()));
}

void TFormDataTable::CopyAll()
{
    StringGrid1->SelectWholeGrid();
    PutOnClipboard(StringGrid1->BlockText(QRect(0, 0, StringGrid1->columnCount(), StringGrid1->rowCount())));
}

void TFormDataTable::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Window-system shows, such as a restore from minimised, leave FShowing and the position
    // alone.
    if (event->spontaneous())
        return;
    // Centred on the desktop when it opens, where the operator left it after.
    if (!FShowing)
        CentreOnDesktop(this);
    FShowing = true;
}

void TFormDataTable::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    // Hiding turns printing off at once. Showing does not turn it back on; only Fill or a click on
    // the box does.
    FShowing = false;
    emit PrintDataChanged(false);
}
