// The window's "高级处理" menu: a step through its dialog changes the current
// curve, lands in its processing history and is taken back by "撤销"; a
// step the data refuse says why and changes nothing.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <mutex>

#include "MainWindowFixture.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "ui/DlgProcessStep.h"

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

TEST_F(StepsWindow, WrongParametersKeepTheDialogOpenWithTheReason)
{
    TDlgProcessStep* dialog = nullptr;
    TModalScript script({OnModal<TDlgProcessStep>([&](TDlgProcessStep* d) {
        dialog = d;
        d->findChild<QComboBox*>("cbBaselineKind")->setCurrentIndex(1);
        d->findChild<QLineEdit*>("edBaselinePoints")->setText("3900,abc");
        d->accept();
        EXPECT_TRUE(d->isVisible());
        EXPECT_NE(d->findChild<QLabel*>("lbStepError")->text().indexOf("bad baseline point"), -1);
        d->findChild<QLineEdit*>("edBaselinePoints")->setText("3900,2200,1800,450");
        d->accept();
    })});
    Action("mnBaselineCorrect")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return script.Done(); }));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(History(), std::vector<std::string>{"baseline points 3900,2200,1800,450"});
    // The window's own commands are kept in the same words as zq735-cli's.
    Action("mnPingHua")->trigger();
    EXPECT_EQ(History().back(), "smooth");
}

}  // namespace
