// The quantitative window reached from the main window's "浓度测量", taking a
// sample's Abs from a spectrum of the graph ("从谱图取值").

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMessageBox>
#include <QToolButton>
#include <cmath>

#include "MainWindowFixture.h"
#include "text/GbkText.h"
#include "ui/DlgNDFromSpectrum.h"
#include "ui/FrmND.h"

namespace {

class NDFromMainWindow : public MainWindowFixture {
protected:
    void SetUp() override
    {
        TForm1Options options;
        options.StartWorker = false;
        OpenWindow(options);
    }

    // A %T spectrum 4000 -> 400 cm-1 with a band of absorbance `abs` at 798
    // cm-1 on a 90 %T line.
    int AddBandCurve(double abs)
    {
        TSpGraph735& g = *Form->Graph();
        const int slot = g.NewCurve();
        EXPECT_GE(slot, 0);
        if (slot < 0)
            return slot;
        TSpCurveZQ735* c = g.CurveAt(slot);
        const int n = c->GetInfo().Capacity;
        std::vector<float> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const double x = c->XAtIndex(i);
            const double a = abs * std::exp(-std::pow((x - 798.0) / 6.0, 2.0));
            v[static_cast<size_t>(i)] = static_cast<float>(90.0 * std::pow(10.0, -a));
        }
        c->AppendData(v.data(), n);
        g.SetCurrent(slot);
        return slot;
    }
};

TEST_F(NDFromMainWindow, MenuItemOpensTheWindowAndTheBandFillsTheSampleAbs)
{
    QAction* item = Action("N6");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());
    AddBandCurve(0.25);

    QString abs;
    QString mass;
    WhenModal<TFrmND>([&](TFrmND* form) {
        TNDTable& t = form->Table();
        TNDTable& table = t;
        table.EditCell(1, NDColAbs, "0.1");
        table.EditCell(1, NDColQuartz, "1");
        table.AddRow();
        table.EditCell(2, NDColAbs, "0.3");
        table.EditCell(2, NDColQuartz, "3");
        table.BuildCurve();
        form->Refresh();
        // The sample row is chosen through its number cell.
        form->Grid()->setCurrentCell(2, NDColLabel);
        ASSERT_EQ(table.AbsTargetRow(), 3);
        WhenModal<TDlgNDFromSpectrum>([](TDlgNDFromSpectrum* d) {
            EXPECT_EQ(d->edBand->text(), QStringLiteral("798.0"));
            EXPECT_EQ(d->edBase1->text(), QStringLiteral("820.0"));
            EXPECT_EQ(d->edBase2->text(), QStringLiteral("760.0"));
            Click(d, "btnOK");
        });
        Click(form, "btnFromSpectrum");
        abs = form->Grid()->item(2, NDColAbs)->text();
        ASSERT_TRUE(form->findChild<QToolButton*>(QStringLiteral("btnCeLiang"))->isEnabled());
        Click(form, "btnCeLiang");
        mass = form->Grid()->item(2, NDColQuartz)->text();
        t.Modified = false;
        form->close();
    });
    item->trigger();
    ASSERT_FALSE(abs.isEmpty());
    EXPECT_NEAR(abs.toDouble(), 0.25, 0.002) << abs.toStdString();
    EXPECT_EQ(abs.size(), 8);  // six decimals
    // mass = 10·A + 0 with the standards (0.1, 1), (0.3, 3).
    EXPECT_NEAR(mass.toDouble(), 2.5, 0.02);
}

QString AbsShown(TFrmND* form, int row)
{
    const QTableWidgetItem* item = form->Grid()->item(row - 1, NDColAbs);
    return item != nullptr ? item->text() : QString();
}

// While the window is modal the main window cannot change its current
// curve: the dialog offers every spectrum on the graph, and the table stays
// from one opening to the next, so standards measured one after the other
// fill one table.
TEST_F(NDFromMainWindow, AnySpectrumOnTheGraphFillsTheTableAcrossOpenings)
{
    const int first = AddBandCurve(0.1);
    const int second = AddBandCurve(0.3);
    // An energy curve cannot give an Abs: chosen, it is refused in the dialog.
    const int energy = AddBandCurve(0.2);
    ASSERT_GE(energy, 0);
    TSpGraph735& g = *Form->Graph();
    SetGbkField(g.CurveAt(energy)->Info.YTitle, "单光束");
    g.SetCurrent(second);

    QStringList entries;
    int offered = -1;
    QString refusal;
    auto takeAbs = [&](TFrmND* form, int row, int slot) {
        form->Grid()->setCurrentCell(row - 1, NDColLabel);
        ASSERT_EQ(form->Table().AbsTargetRow(), row);
        WhenModal<TDlgNDFromSpectrum>([&, slot](TDlgNDFromSpectrum* d) {
            entries.clear();
            for (int i = 0; i < d->cbCurve->count(); ++i)
                entries << d->cbCurve->itemText(i);
            offered = d->Slot();
            if (slot == energy) {
                d->cbCurve->setCurrentIndex(d->cbCurve->findData(energy));
                WhenModal<QMessageBox>([&](QMessageBox* box) {
                    refusal = box->text();
                    box->done(QMessageBox::Ok);
                });
                Click(d, "btnOK");
                EXPECT_TRUE(d->isVisible());
            }
            d->cbCurve->setCurrentIndex(d->cbCurve->findData(slot == energy ? first : slot));
            Click(d, "btnOK");
        });
        Click(form, "btnFromSpectrum");
    };

    QString firstAbs, secondAbs;
    int rowsSeen = 0;
    WhenModal<TFrmND>([&](TFrmND* form) {
        takeAbs(form, 1, first);
        firstAbs = AbsShown(form, 1);
        WhenModal<QMessageBox>([](QMessageBox* q) { q->done(QMessageBox::No); });
        Click(form, "btnReturn");
    });
    Action("N6")->trigger();
    WhenModal<TFrmND>([&](TFrmND* form) {
        rowsSeen = form->Grid()->rowCount();
        form->Table().EditCell(1, NDColQuartz, "1");
        form->Table().AddRow();
        form->Refresh();
        takeAbs(form, 2, energy);
        secondAbs = AbsShown(form, 2);
        form->Table().Modified = false;
        form->close();
    });
    Action("N6")->trigger();

    EXPECT_EQ(entries.size(), 3);
    EXPECT_EQ(offered, second) << "the graph's current curve is offered";
    EXPECT_NEAR(firstAbs.toDouble(), 0.1, 0.002) << firstAbs.toStdString();
    EXPECT_EQ(rowsSeen, 1);
    EXPECT_EQ(refusal, QStringLiteral("所选谱图不是透过率或吸光度谱图"));
    EXPECT_NEAR(secondAbs.toDouble(), 0.1, 0.002) << secondAbs.toStdString();
}

}  // namespace
