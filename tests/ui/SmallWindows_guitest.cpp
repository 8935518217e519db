// The small windows' fit and limits: the data table's columns and typed
// interval, the baseline position's width and bounds, the state lamp's words.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <cmath>

#include "GuiTestSupport.h"
#include "spectra/DataTable.h"
#include "ui/FormDataTable.h"
#include "ui/SpDlgAdjBKK.h"
#include "ui/StateIndicator.h"
#include "ui/StringGrid.h"

namespace {

TDataTableColumns Columns(int n)
{
    TDataTableColumns t;
    for (int i = 0; i < n; ++i) {
        t.X.push_back(4000.0f - static_cast<float>(i) * 0.5f);
        t.Y.push_back(-12345.67f + static_cast<float>(i));
    }
    return t;
}

// The room a QLineEdit or a table cell leaves for its text.
int CellRoom(const QWidget* w, int width)
{
    return width - 2 * (w->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1);
}

TEST(FormDataTable, EveryCellShowsItsWholeText)
{
    for (const int n : {0, 7, 1200, 12000}) {
        TFormDataTable table;
        table.Fill(Columns(n));
        TStringGrid* g = table.Grid();
        const QFontMetrics fm = g->fontMetrics();
        // The header and the last row hold the widest texts.
        for (const int r : {0, g->rowCount() - 1})
            for (int c = 0; c < g->columnCount(); ++c) {
                const QString text = g->item(r, c)->text();
                // One pixel for the grid line, one for the rounding of the advance.
                EXPECT_GE(CellRoom(g, g->columnWidth(c)) - 2, fm.horizontalAdvance(text))
                    << n << " rows: \"" << text.toStdString() << "\"";
            }
    }
}

TEST(FormDataTable, TheIntervalIsTypedAndHeldToTheRows)
{
    TFormDataTable table;
    table.Fill(Columns(261));
    table.show();
    Click(&table, "cbPrintData");  // the interval counts for the printout only
    QLineEdit* edit = table.IntervalEdit();
    ASSERT_FALSE(edit->isReadOnly());
    int announced = -1;
    QObject::connect(&table, &TFormDataTable::IntervalChanged, [&](int i) { announced = i; });

    const struct {
        const char* Typed;
        QString Shown;  // once the edit is left
        int Interval;
    } cases[] = {
        {"9", QStringLiteral("9"), 9},
        {"260", QStringLiteral("260"), 260},
        {"999", QStringLiteral("99"), 99},  // a digit that would pass the last row is refused
        {"-5", QStringLiteral("5"), 5},     // and so is a sign
        {"", QString(), 0},
    };
    for (const auto& k : cases) {
        edit->setFocus();
        edit->selectAll();
        edit->del();
        for (const QChar ch : QString::fromLatin1(k.Typed)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
        // As leaving the edit does.
        if (edit->hasAcceptableInput())
            emit edit->editingFinished();
        EXPECT_EQ(edit->text(), k.Shown) << k.Typed;
        EXPECT_EQ(table.Interval(), k.Interval) << k.Typed;
        EXPECT_EQ(announced, k.Interval) << k.Typed;
    }
    table.hide();
}

TEST(SpDlgAdjBKK, ShowsTheWholePositionAndRefusesOnesThatCannotScale)
{
    TSpDlgAdjBKK dialog;
    dialog.SetPrompt(QStringLiteral("调整基线位置"));
    dialog.SetCurrent(-161.6678f);
    int warnings = 0;
    QString warning;
    bool fits = false;
    QString shown;
    // Refused: the dialog stays open with a warning; then a negative
    // position, which a calibration can leave, is taken.
    const char* refused[] = {"0", "0.00001", "-0.00009", "100001", "-250000"};
    std::function<void(TSpDlgAdjBKK*)> step;
    size_t next = 0;
    step = [&](TSpDlgAdjBKK* d) {
        if (next == 0) {
            shown = d->Edit()->text();
            const QFontMetrics fm(d->Edit()->font());
            fits = CellRoom(d->Edit(), d->Edit()->width()) - 4 >= fm.horizontalAdvance(shown) &&
                   d->PositionLabel()->width() >= d->PositionLabel()->sizeHint().width();
        }
        if (next < std::size(refused)) {
            d->Edit()->setText(QString::fromLatin1(refused[next++]));
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                ++warnings;
                warning = box->text();
                box->done(QMessageBox::Ok);
            });
            Click(d, "btnOK");
            ASSERT_TRUE(d->isVisible()) << refused[next - 1];
            EXPECT_FALSE(d->Accepted);
            WhenModal<TSpDlgAdjBKK>(step);
            return;
        }
        d->Edit()->setText(QStringLiteral("-161.5"));
        Click(d, "btnOK");
    };
    WhenModal<TSpDlgAdjBKK>(step);
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(shown, QStringLiteral("-161.6678"));
    EXPECT_TRUE(fits) << "the edit cuts the value or the dialog its label";
    EXPECT_EQ(warnings, static_cast<int>(std::size(refused)));
    EXPECT_TRUE(warning.contains(QStringLiteral("0.0001"))) << warning.toStdString();
    EXPECT_EQ(dialog.Value, -161.5f);

    for (const float usable : {0.0001f, -0.0001f, 100.0f, -161.6678f, 100000.0f, -100000.0f})
        EXPECT_TRUE(TSpDlgAdjBKK::PositionUsable(usable)) << usable;
    for (const float unusable : {0.0f, -0.0f, 0.00009f, 100001.0f, INFINITY, NAN})
        EXPECT_FALSE(TSpDlgAdjBKK::PositionUsable(unusable)) << unusable;
}

TEST(StateIndicator, TheTooltipNamesEveryState)
{
    TStateIndicator lamp;
    QStringList seen;
    for (const int state : {0, 1, 2, 3, 5, 0xE3}) {
        lamp.SetState(state, Qt::red);
        EXPECT_EQ(lamp.Fill(), QColor(Qt::red));
        EXPECT_TRUE(lamp.toolTip().startsWith(QStringLiteral("仪器状态："))) << state;
        EXPECT_FALSE(seen.contains(lamp.toolTip())) << state;
        seen << lamp.toolTip();
    }
    EXPECT_EQ(TStateIndicator::StateText(4), TStateIndicator::StateText(3));
    EXPECT_EQ(TStateIndicator::StateText(5), QStringLiteral("仪器状态：就绪"));
    EXPECT_TRUE(TStateIndicator::StateText(0xE3).endsWith(QStringLiteral("0xE3")));
}

}  // namespace
