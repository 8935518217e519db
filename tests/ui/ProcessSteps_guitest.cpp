// The window's "高级处理" menu: a step through its dialog changes the current
// curve, lands in its processing history and is taken back by "撤销"; a
// step the data refuse says why and changes nothing; what a step would do is
// shown over the graph before it is done, baseline points picked there.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "MainWindowFixture.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "ui/DlgProcessStep.h"
#include "ui/PlotWidget.h"
#include "ui/StepPreview.h"

namespace {

const QString Data = QStringLiteral(ZQ735_TEST_DATA "/formats/");

class StepsWindow : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TForm1Options options;
        options.StartWorker = false;
        OpenWindow(options);
        ASSERT_EQ(Form->OpenOrImportFiles({Data + "polystyrene.ir"}), 0);
        Form->Graph()->SetCurrent(0);
    }
    std::vector<float> Values()
    {
        TSpCurveZQ735* c = Form->Graph()->CurrentCurve();
        std::lock_guard lock(c->Mutex);
        return {c->GetData(), c->GetData() + c->Info.PointCount};
    }
    std::vector<std::string> History()
    {
        TSpCurveZQ735* c = Form->Graph()->CurrentCurve();
        std::lock_guard lock(c->Mutex);
        return c->History;
    }
    // Runs a menu item whose dialog `fill` sets up and confirms.
    void Run(const char* item, std::function<void(TDlgProcessStep*)> fill, std::vector<TModalStep> after = {})
    {
        std::vector<TModalStep> steps = {OnModal<TDlgProcessStep>([fill](TDlgProcessStep* d) {
            fill(d);
            d->accept();
        })};
        steps.insert(steps.end(), after.begin(), after.end());
        TModalScript script(steps);
        Action(item)->trigger();
        ASSERT_TRUE(PumpUntil([&] { return script.Done(); }));
    }
};

TEST_F(StepsWindow, AStepChangesTheCurveIsRecordedAndIsUndone)
{
    const std::vector<float> original = Values();
    Run("mnSavitzkyGolay", [](TDlgProcessStep* d) {
        d->findChild<QSpinBox*>("seSgWindow")->setValue(11);
        d->findChild<QSpinBox*>("seSgDeriv")->setValue(1);
    });
    EXPECT_NE(Values(), original);
    EXPECT_EQ(History(), std::vector<std::string>{"sg 11 2 1"});
    EXPECT_EQ(Form->Graph()->CurrentCurve()->GetInfo().YTitle, std::string("d(%T)/d\xA6\xCD"));

    // A step onto another grid replaces the curve in its slot; undo brings both back.
    Run("mnResample", [](TDlgProcessStep* d) { d->findChild<QLineEdit*>("edResampleStep")->setText("3"); });
    EXPECT_EQ(History(), (std::vector<std::string>{"sg 11 2 1", "resample 3"}));
    EXPECT_NE(Values().size(), original.size());
    Action("mnUndo")->trigger();
    Action("mnUndo")->trigger();
    EXPECT_EQ(Values(), original);
    EXPECT_TRUE(History().empty());

    // What the data refuse: a message, and the curve as it was.
    TBoxSeen seen;
    Run("mnNormalize", [](TDlgProcessStep*) {}, {BoxStep(seen)});
    EXPECT_EQ(seen.Text, QStringLiteral("请先将谱线转换为吸光度再归一化"));
    EXPECT_EQ(Values(), original);
}

TEST_F(StepsWindow, BaselinePointsArePickedOnTheGraphAndTheBaselineShownBeforeItIsTaken)
{
    const std::vector<float> original = Values();
    Action("mnBaselineCorrect")->trigger();
    auto* dialog = Form->findChild<TDlgProcessStep*>();
    ASSERT_NE(dialog, nullptr);
    // Left open beside the graph, the rubber band already drawn over it.
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    const TStepPreview& preview = *Form->StepPreview();
    EXPECT_TRUE(preview.ShowsBaseline());
    EXPECT_EQ(preview.LineX().size(), original.size());
    EXPECT_TRUE(Form->Plot()->OverlayShown());

    TSpCurveZQ735* curve = Form->Graph()->CurrentCurve();
    TPlotWidget* plot = Form->Plot();
    const auto at = [&](double wn) { return curve->PixelOfX(static_cast<float>(wn)); };
    const auto click = [&](int button, int x) {
        emit plot->MousePressed(button, x, 100);
        emit plot->MouseReleased(button, x, 100);
    };
    const auto near = [](double a, double b) { return std::fabs(a - b) < 8.0; };
    click(TPlotWidget::LeftButton, at(3900));
    click(TPlotWidget::LeftButton, at(2200));
    click(TPlotWidget::LeftButton, at(450));
    // The points snap to the curve's own points and go into the field.
    ASSERT_EQ(preview.Anchors().size(), 3u);
    EXPECT_TRUE(near(preview.Anchors()[0], 3900) && near(preview.Anchors()[1], 2200) &&
                near(preview.Anchors()[2], 450));
    EXPECT_EQ(dialog->findChild<QComboBox*>("cbBaselineKind")->currentIndex(), 1);
    QStringList typed = dialog->findChild<QLineEdit*>("edBaselinePoints")->text().split(',');
    ASSERT_EQ(typed.size(), 3);
    EXPECT_EQ(typed[1].toDouble(), preview.Anchors()[1]);
    // The line drawn runs through the curve at every point.
    for (double a : preview.Anchors()) {
        const auto k = static_cast<size_t>(std::find(preview.LineX().begin(), preview.LineX().end(), a) -
                                           preview.LineX().begin());
        ASSERT_LT(k, original.size());
        EXPECT_NEAR(preview.LineY()[k], original[k], 1e-4);
    }

    // A drag moves a point along the curve; a right-click takes one away.
    emit plot->MousePressed(TPlotWidget::LeftButton, at(preview.Anchors()[1]), 100);
    emit plot->MouseMoved(at(1800), 100);
    emit plot->MouseReleased(TPlotWidget::LeftButton, at(1800), 100);
    ASSERT_EQ(preview.Anchors().size(), 3u);
    EXPECT_TRUE(near(preview.Anchors()[1], 1800));
    click(TPlotWidget::RightButton, at(preview.Anchors()[0]));
    ASSERT_EQ(preview.Anchors().size(), 2u);
    EXPECT_TRUE(near(preview.Anchors()[0], 1800));

    // Typed points are the points too; wrong ones keep the dialog open with the reason.
    auto* points = dialog->findChild<QLineEdit*>("edBaselinePoints");
    points->setText("3900,abc");
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->findChild<QLabel*>("lbStepError")->text().indexOf("bad baseline point"), -1);
    points->setText("3900,2200,1800,450");
    EXPECT_EQ(preview.Anchors(), (std::vector<double>{3900, 2200, 1800, 450}));
    const std::vector<double> shown = preview.LineY();
    dialog->findChild<QPushButton*>("btnStepOK")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(plot->OverlayShown());
    EXPECT_EQ(History(), std::vector<std::string>{"baseline points 3900,2200,1800,450"});
    // What was shown is what was taken off: %T is divided by its baseline.
    const std::vector<float> corrected = Values();
    for (size_t k = 0; k < corrected.size(); k += 250)
        EXPECT_NEAR(corrected[k], 100.0 * original[k] / shown[k], 1e-3 * std::fabs(corrected[k]) + 1e-3);
    Action("mnUndo")->trigger();
    EXPECT_EQ(Values(), original);

    // The window's own commands are kept in the same words as zq735-cli's.
    Action("mnPingHua")->trigger();
    EXPECT_EQ(History().back(), "smooth");

    // Another spectrum in the slot by the time of "确定": the points were
    // picked on the one before, so nothing is done.
    Action("mnBaselineCorrect")->trigger();
    Form->Graph()->CurrentCurve()->Identity = TSpCurveZQ735::NewIdentity();
    TBoxSeen seen;
    TModalScript box({BoxStep(seen)});
    dialog->findChild<QPushButton*>("btnStepOK")->click();
    ASSERT_TRUE(PumpUntil([&] { return box.Done(); }));
    EXPECT_EQ(seen.Text, QStringLiteral("选点的谱线已不在，未作处理"));
    EXPECT_EQ(History().back(), "smooth");
}

TEST_F(StepsWindow, TheSubtractionFactorSliderShowsTheDifferenceAsItMoves)
{
    const std::vector<float> original = Values();
    ASSERT_EQ(Form->OpenOrImportFiles({Data + "polystyrene_affn_percent.jdx"}), 0);
    Form->Graph()->SetCurrent(0);
    std::vector<double> atHalf;
    Run("mnScaledSubtract", [&](TDlgProcessStep* d) {
        const TStepPreview& preview = *Form->StepPreview();
        auto* slider = d->findChild<QSlider*>("slFactor");
        auto* factor = d->findChild<QLineEdit*>("edFactor");
        // Nothing taken off: the curve as it is.
        slider->setValue(0);
        EXPECT_EQ(factor->text(), QStringLiteral("0.000"));
        ASSERT_EQ(preview.LineY().size(), original.size());
        EXPECT_FALSE(preview.ShowsBaseline());
        for (size_t k = 0; k < original.size(); ++k)
            ASSERT_NEAR(preview.LineY()[k], original[k], 1e-3) << k;
        // Half the reference taken off: the bands shrink, so less absorbs.
        slider->setValue(500);
        EXPECT_EQ(factor->text(), QStringLiteral("0.500"));
        atHalf = preview.LineY();
        double gain = 0;
        for (size_t k = 0; k < original.size(); ++k)
            gain = std::max(gain, atHalf[k] - original[k]);
        EXPECT_GT(gain, 5.0);
        // A typed factor moves the slider.
        factor->setText("2");
        EXPECT_EQ(slider->value(), 2000);
        factor->setText("0.5");
    });
    // What the preview showed is what the step did.
    const std::vector<float> done = Values();
    ASSERT_EQ(done.size(), atHalf.size());
    for (size_t k = 0; k < done.size(); ++k)
        ASSERT_EQ(done[k], static_cast<float>(atHalf[k])) << k;
    EXPECT_FALSE(Form->Plot()->OverlayShown());
}

}  // namespace
