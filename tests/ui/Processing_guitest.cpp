// The processing commands of the main window, driven as the operator drives
// them: a scanned polystyrene film converted to Abs and back, every command
// taken back with "撤销", and the processing dialogs with their messages.

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>
#include <cmath>
#include <cstring>

#include "MainWindowFixture.h"
#include "text/GbkText.h"
#include "ui/CurvePicker.h"
#include "ui/CurveSelector.h"
#include "ui/DelCurve1.h"
#include "ui/DlgInKeDu.h"
#include "ui/DlgInputOne.h"
#include "ui/DlgSiZe1.h"
#include "ui/FormCurveAttr.h"
#include "ui/SpDlgAdjBKK.h"

namespace {

// A scan of the simulated polystyrene film, 4000 -> 400 cm-1, as
// `zq735-cli --simulate --sim-speed 50 reset scan -o polystyrene.ir` makes it.
const QString kPolystyrene = QStringLiteral(ZQ735_TEST_DATA "/samples/polystyrene.ir");

// Presses a button once the modal step that asks for it has returned: a
// message box it opens runs its own loop, and the script can only answer
// that box from outside the step.
void ClickLater(QWidget* dialog, const char* button)
{
    // The zero-delay timer queues the click for the dialog's own event loop, so it runs only after
    // this scripted step has returned; the warning box that OK may open is then answered by the
    // next step of the script and does not block inside this one. The dialog is the timer's
    // context object, so if the dialog is destroyed first, the click never runs.
    QTimer::singleShot(0, dialog, [dialog, button] { Click(dialog, button); });
}

// Each test gets a fresh main window from SetUp; the helpers below read the graph's current curve
// and that curve's slot in the model.
class ProcessingWindow : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // The worker stays off, so no instrument task runs beside the scripted commands; the busy
        // state is only ever entered through messages a test posts itself.
        TForm1Options options;
        options.StartWorker = false;
        OpenWindow(options);
    }

    // Answers the file dialog that mnOpen shows with the sample's path, then pumps events so the
    // loaded curve can become current before the check.
    void OpenPolystyrene()
    {
        TModalScript open({FileStep(kPolystyrene)});
        Action("mnOpen")->trigger();
        ASSERT_TRUE(open.Done());
        Pump(10);
        ASSERT_NE(Form->Graph()->CurrentCurve(), nullptr);
    }

    TSpCurveZQ735* Current() { return Form->Graph()->CurrentCurve(); }
    // The slot is dereferenced without a check, so this needs a current curve; with none,
    // CurrentIndex is -1, as the deletion test shows.
    const TMeasureParams& CurrentParams()
    {
        return *Form->Model()->ParamsOfSlot(Form->Graph()->CurrentIndex());
    }
};

TEST_F(ProcessingWindow, PolystyreneToAbsAndBackAndEveryCommandUndone)
{
    OpenPolystyrene();
    // The slot is read once; every State snapshot below is taken from it, so all byte comparisons
    // refer to the same curve.
    const int slot = Form->Graph()->CurrentIndex();
    // A copy of the %T values taken before any command, used to compare point by point after
    // converting there and back.
    const std::vector<float> t(Current()->GetData(), Current()->GetData() + Current()->GetCount());
    ASSERT_GT(t.size(), 1000u);
    // The byte snapshot of the freshly opened slot; each undo below must reproduce it exactly, not
    // just closely.
    const std::vector<uint8_t> original = State(slot);
    EXPECT_FALSE(Action("mnUndo")->isEnabled());
    EXPECT_EQ(Action("mnUndo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));

    // %T -> Abs from the tool bar: the film's strong bands rise above 1.0.
    Action("tbTtoA")->trigger();
    // Mode 0 is %T (checked after converting back), Mode 1 is Abs; Mode 2 is refused in the next
    // test.
    EXPECT_EQ(CurrentParams().Mode, 1);
    EXPECT_EQ(GbkFieldToUtf8(Current()->GetInfo().YTitle), "吸光度");
    // Conversion also resets the vertical view to the fixed -2..2 Abs range, dropping the 102 view
    // the file opened with.
    EXPECT_EQ(Form->Graph()->YViewFrom, -2.0f);
    EXPECT_EQ(Form->Graph()->YViewTo, 2.0f);
    const float* a = Current()->GetData();
    int strong = 0;
    for (size_t i = 0; i < t.size(); ++i)
        strong += a[i] > 1.0f;
    // The bool from a[i] > 1.0f adds 1 or 0 to the count, so more than five points above 1.0 Abs
    // shows the strong bands survived the conversion.
    EXPECT_GT(strong, 5);
    EXPECT_TRUE(Action("mnUndo")->isEnabled());
    const std::vector<uint8_t> absorbance = State(slot);

    // And back from the menu: the original within float rounding.
    Action("mnTtoA")->trigger();
    EXPECT_EQ(CurrentParams().Mode, 0);
    for (size_t i = 0; i < t.size(); ++i)
        ASSERT_NEAR(Current()->GetData()[i], t[i], 1e-5 * std::fabs(t[i]) + 1e-7) << i;

    // Each undo gives back the exact bytes before the command.
    Action("mnUndo")->trigger();
    EXPECT_EQ(State(slot), absorbance);
    Action("mnUndo")->trigger();
    EXPECT_EQ(State(slot), original);
    EXPECT_EQ(Form->Graph()->YViewTo, 102.0f);  // the view the file was opened with
    // Exactly two entries were pushed, so after two undos nothing is left.
    EXPECT_FALSE(Action("mnUndo")->isEnabled());

    // Smoothing, derivatives, expansion, arithmetic, attributes: one by one,
    // each undone at once.
    struct TCommand {
        // The name is streamed into every failure message so a broken command can be told apart in
        // the loop.
        const char* Name;
        std::function<void()> Run;
    };
    const TCommand commands[] = {
        {"smooth", [&] { Action("tbPingHua")->trigger(); }},
        {"second derivative", [&] { Action("mnWeiFen2")->trigger(); }},
        {"absorption expansion",
         [&] {
             // One scripted step answers the coefficient dialog; Done() confirms the dialog
             // actually appeared and was answered.
             TModalScript s({OnModal<TDlgInputOne>([](TDlgInputOne* d) {
                 EXPECT_EQ(d->windowTitle(), QStringLiteral("请输入吸收系数"));
                 d->Edit()->setText(QStringLiteral("0.25"));
                 Click(d, "btnOK");
             })});
             Action("mnXiShouKZ")->trigger();
             EXPECT_TRUE(s.Done());
         }},
        {"arithmetic",
         [&] {
             TModalScript s({OnModal<TDlgSiZe1>([](TDlgSiZe1* d) {
                 // Choosing the constant operand enables edConst; arithmetic index 1 is
                 // subtraction, as the self-subtraction test below shows, so 3.5 is subtracted
                 // from every point.
                 Child<QRadioButton>(d, "rbConst")->click();
                 Child<QComboBox>(d, "cbArithmetic")->setCurrentIndex(1);
                 Child<QLineEdit>(d, "edConst")->setText(QStringLiteral("3.5"));
                 Click(d, "btnOK");
             })});
             Action("mnSiZe")->trigger();
             EXPECT_TRUE(s.Done());
         }},
        {"attributes",
         [&] {
             // Sets a name, a batch number and a two-line note in one dialog, so all three fields
             // go onto the undo stack together.
             TModalScript s({OnModal<TFormCurveAttr>([](TFormCurveAttr* d) {
                 Child<QLineEdit>(d, "edCurveName")->setText(QStringLiteral("薄膜"));
                 Child<QLineEdit>(d, "edPihao")->setText(QStringLiteral("PS-1"));
                 Child<QPlainTextEdit>(d, "moNote")->setPlainText(QStringLiteral("第一行\n第二行"));
                 Click(d, "btnOK");
             })});
             Action("N4")->trigger();
             EXPECT_TRUE(s.Done());
         }},
    };
    // Every command must change the slot's bytes and enable undo, and a single undo must restore
    // the exact original bytes, so each command pushes exactly one entry.
    for (const TCommand& c : commands) {
        c.Run();
        EXPECT_NE(State(slot), original) << c.Name;
        EXPECT_TRUE(Action("mnUndo")->isEnabled()) << c.Name;
        Action("mnUndo")->trigger();
        EXPECT_EQ(State(slot), original) << c.Name;
    }
    // The attributes were written and shown before they were taken back.
    EXPECT_EQ(Edit("edCurveName")->text(), QString::fromStdString(GbkFieldToUtf8(Current()->GetInfo().Name)));

    // Opening a file leaves nothing to undo.
    Action("mnPingHua")->trigger();
    // The menu smoothing pushes an entry just like the tool-bar one; reopening the file must then
    // empty the stack, both in the action's state and in the undo object itself.
    EXPECT_TRUE(Action("mnUndo")->isEnabled());
    OpenPolystyrene();
    EXPECT_FALSE(Action("mnUndo")->isEnabled());
    EXPECT_FALSE(Form->Undo()->CanUndo());
}

TEST_F(ProcessingWindow, ConversionRefusedForAnEnergySpectrum)
{
    // Two curves are added; only the second is set directly in the model to Mode 2, which cannot
    // be converted.
    AddTestCurve();
    TSpCurveZQ735* energy = AddTestCurve();
    Form->Model()->ParamsOfSlot(Form->Graph()->IndexOfCurve(energy))->Mode = 2;
    // A single point is sampled before and after, to show that the refused curve's data was left
    // as it was.
    const float e0 = energy->GetData()[10];
    TBoxSeen seen;
    TModalScript s({BoxStep(seen)});
    Action("mnTtoA")->trigger();
    ASSERT_TRUE(s.Done());
    EXPECT_EQ(seen.Text, QStringLiteral("无法进行 透过率<-->吸光度 转换"));
    EXPECT_EQ(energy->GetData()[10], e0);
    // Because of the refusal, the view keeps its %T range of 102 instead of switching to the -2..2
    // Abs range.
    EXPECT_EQ(Form->Graph()->YViewTo, 102.0f);  // not rescaled
    // The first curve was converted before the refusal; undo takes it back.
    EXPECT_EQ(Form->Model()->ParamsOfSlot(0)->Mode, 1);
    Action("mnUndo")->trigger();
    EXPECT_EQ(Form->Model()->ParamsOfSlot(0)->Mode, 0);
}

TEST_F(ProcessingWindow, ScaleExpansionReportsEveryFaultAtOnce)
{
    AddTestCurve();
    struct {
        const char* Xs;
        const char* Xe;
        const char* Ys;
        const char* Ye;
        QString Text;
    } const faults[] = {
        {"4000", "4500", "0", "100",
         QStringLiteral("X坐标超出范围 4000.0 - 400.0 cm-1\n\n\n光谱扫描方式下 横坐标的起始不能小于终止")},
        {"3000", "1000", "50", "20", QStringLiteral("\n\n纵坐标 起始不能大于终止\n")},
        {"3000", "1000", "-500", "20", QStringLiteral("\nY坐标超出范围 -400.0 - 400.0 %\n\n")},
    };
    // The script alternates dialog, warning box, dialog, box, and so on, then ends with one valid
    // entry; the dialog reopens after each refused OK under a single trigger.
    std::vector<TModalStep> steps;
    // The vector is sized up front and never grown, so the element each BoxStep is given keeps its
    // address until the checks at the end.
    std::vector<TBoxSeen> seen(std::size(faults));
    bool shownFirst = false;
    for (size_t i = 0; i < std::size(faults); ++i) {
        // i is captured by value because the loop variable changes; faults and shownFirst are
        // captured by reference and outlive the script.
        steps.push_back(OnModal<TDlgInKeDu>([&, i](TDlgInKeDu* d) {
            if (i == 0) {
                EXPECT_EQ(d->windowTitle(), QStringLiteral("刻度扩展"));
                // The first opening shows the current view with one decimal: X starts at 4000.0,
                // and Y ends at 102.0, as opened.
                EXPECT_EQ(Child<QLineEdit>(d, "EditHL")->text(), QStringLiteral("4000.0"));
                EXPECT_EQ(Child<QLineEdit>(d, "EditZH")->text(), QStringLiteral("102.0"));
                shownFirst = true;
            }
            Child<QLineEdit>(d, "EditHL")->setText(QString::fromLatin1(faults[i].Xs));
            Child<QLineEdit>(d, "EditHH")->setText(QString::fromLatin1(faults[i].Xe));
            Child<QLineEdit>(d, "EditZL")->setText(QString::fromLatin1(faults[i].Ys));
            Child<QLineEdit>(d, "EditZH")->setText(QString::fromLatin1(faults[i].Ye));
            // OK here opens a warning box, so the click must go through ClickLater to let the next
            // step answer that box.
            ClickLater(d, "btnOK");
        }));
        steps.push_back(BoxStep(seen[i]));
    }
    // A valid range in all four fields; no box follows, so a direct click can end the dialog.
    steps.push_back(OnModal<TDlgInKeDu>([](TDlgInKeDu* d) {
        Child<QLineEdit>(d, "EditHL")->setText(QStringLiteral("3000"));
        Child<QLineEdit>(d, "EditHH")->setText(QStringLiteral("1000"));
        Child<QLineEdit>(d, "EditZL")->setText(QStringLiteral("10"));
        Child<QLineEdit>(d, "EditZH")->setText(QStringLiteral("80"));
        Click(d, "btnOK");
    }));
    TModalScript script(std::move(steps));
    Action("mnKeduKZ")->trigger();
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(shownFirst);
    for (size_t i = 0; i < std::size(faults); ++i) {
        EXPECT_EQ(seen[i].Title, QStringLiteral("输入的坐标范围不正确")) << i;
        EXPECT_EQ(seen[i].Text, faults[i].Text) << i;
        EXPECT_EQ(seen[i].Icon, QMessageBox::Warning) << i;
    }
    EXPECT_EQ(Form->Graph()->XViewFrom, 3000.0f);
    EXPECT_EQ(Form->Graph()->XViewTo, 1000.0f);
    // The main window's own range fields also take the new view, formatted with one decimal.
    EXPECT_EQ(Edit("EditWs")->text(), QStringLiteral("3000.0"));
    EXPECT_EQ(Edit("EditYe")->text(), QStringLiteral("80.0"));
}

TEST_F(ProcessingWindow, ArithmeticDialogRefusesAndExplains)
{
    // No curves: nothing to choose, nothing to press.
    TModalScript empty({OnModal<TDlgSiZe1>([](TDlgSiZe1* d) {
        // With no curves, OK is off, and every description label reads "(空)" and is disabled.
        EXPECT_FALSE(Child<QPushButton>(d, "btnOK")->isEnabled());
        for (const char* name :
             {"lbCurveName1", "lbCurMMode1", "lbCurRTime1", "lbCurveName2", "lbCurSlit2"}) {
            EXPECT_EQ(Child<QLabel>(d, name)->text(), QStringLiteral("(空)")) << name;
            EXPECT_FALSE(Child<QLabel>(d, name)->isEnabled()) << name;
        }
        Click(d, "btnCancel");
    })});
    Action("mnSiZe")->trigger();
    ASSERT_TRUE(empty.Done());

    TSpCurveZQ735* sample = AddTestCurve();
    TSpCurveZQ735* other = AddTestCurve();
    const int s1 = Form->Graph()->IndexOfCurve(sample);
    const int s2 = Form->Graph()->IndexOfCurve(other);
    // The second curve's speed is changed, so the two curves differ in scan speed and arithmetic
    // between them is refused.
    Form->Model()->ParamsOfSlot(s2)->Speed = 4;
    const std::vector<uint8_t> before = State(s1);

    TBoxSeen tooSmall, differ;
    TModalScript script({
        OnModal<TDlgSiZe1>([](TDlgSiZe1* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("谱线四则运算"));
            // The constant defaults to 100.0 and stays disabled until the constant operand is
            // chosen.
            EXPECT_EQ(Child<QLineEdit>(d, "edConst")->text(), QStringLiteral("100.0"));
            EXPECT_FALSE(Child<QLineEdit>(d, "edConst")->isEnabled());
            EXPECT_EQ(Child<QLabel>(d, "lbCurMMode1")->text(), QStringLiteral("透过率(%T)"));
            EXPECT_EQ(Child<QLabel>(d, "lbCurScanSpeed1")->text(), QStringLiteral("正常(1cm-1)"));
            Child<QRadioButton>(d, "rbConst")->click();
            EXPECT_EQ(Child<QLabel>(d, "lbCurveName2")->text(), QStringLiteral("(空)"));
            // Index 3 is division; dividing by 5e-8 is refused as too small a divisor, and the
            // dialog opens again.
            Child<QComboBox>(d, "cbArithmetic")->setCurrentIndex(3);
            Child<QLineEdit>(d, "edConst")->setText(QStringLiteral("0.00000005"));
            ClickLater(d, "btnOK");
        }),
        BoxStep(tooSmall),
        OnModal<TDlgSiZe1>([](TDlgSiZe1* d) {
            Child<QRadioButton>(d, "rbCurve")->click();
            EXPECT_EQ(Child<QLabel>(d, "lbCurveName2")->text(), QStringLiteral("未命名"));
            d->Second()->Combo()->setCurrentIndex(1);
            // setCurrentIndex alone does not emit QComboBox::activated, which Qt only emits on
            // user interaction, so the signal is emitted by hand to refresh the second curve's
            // labels.
            d->Second()->Combo()->activated(1);
            // Speed 4 is shown as "很慢(0.2cm-1)", while the first curve's default speed showed
            // "正常(1cm-1)".
            EXPECT_EQ(Child<QLabel>(d, "lbCurScanSpeed2")->text(), QStringLiteral("很慢(0.2cm-1)"));
            ClickLater(d, "btnOK");
        }),
        BoxStep(differ),
        OnModal<TDlgSiZe1>([](TDlgSiZe1* d) {
            // The curve with itself: subtracted, all zero.
            d->Second()->Combo()->setCurrentIndex(0);
            Child<QComboBox>(d, "cbArithmetic")->setCurrentIndex(1);
            Click(d, "btnOK");
        }),
    });
    Action("mnSiZe")->trigger();
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(tooSmall.Text, QStringLiteral("除数太小，不能进行运算"));
    EXPECT_EQ(differ.Text, QStringLiteral("波数范围不一样\n或扫描速度不一样\n无法进行运算"));
    // Subtracting the curve from itself must give exactly 0.0 at every point, not merely a value
    // near zero.
    for (int i = 0; i < sample->GetCount(); ++i)
        ASSERT_EQ(sample->GetData()[i], 0.0f) << i;
    Action("mnUndo")->trigger();
    // The subtraction is one undo entry, and the refused attempts pushed none.
    EXPECT_EQ(State(s1), before);
}

TEST_F(ProcessingWindow, BaselinePositionShowsAndSetsTheFullScaleCoefficient)
{
    TModalScript script({
        OnModal<TSpDlgAdjBKK>([](TSpDlgAdjBKK* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("调整基线位置"));
            // The label shows the coefficient with one decimal, while the edit shows it with four.
            EXPECT_EQ(d->PositionLabel()->text(), QStringLiteral("当前基线位置100.0%"));
            EXPECT_EQ(d->Edit()->text(), QStringLiteral("100.0000"));
            d->Edit()->setText(QStringLiteral("90"));
            Click(d, "btnCancel");
        }),
        OnModal<TSpDlgAdjBKK>([](TSpDlgAdjBKK* d) {
            EXPECT_EQ(d->Edit()->text(), QStringLiteral("100.0000"));
            d->Edit()->setText(QStringLiteral("97.5"));
            Click(d, "btnOK");
        }),
        OnModal<TSpDlgAdjBKK>([](TSpDlgAdjBKK* d) {
            EXPECT_EQ(d->PositionLabel()->text(), QStringLiteral("当前基线位置97.5%"));
            Click(d, "btnCancel");
        }),
    });
    // Each trigger runs one scripted dialog; the check after the first shows that Cancel discarded
    // the typed 90.
    Action("muAdjBK")->trigger();
    EXPECT_EQ(Form->Model()->SystemBlock().FullCoef, 100.0f);
    Action("muAdjBK")->trigger();
    EXPECT_EQ(Form->Model()->SystemBlock().FullCoef, 97.5f);
    Action("muAdjBK")->trigger();
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(Form->Model()->SystemBlock().FullCoef, 97.5f);
}

TEST_F(ProcessingWindow, AttributesAreCutToTheirFieldsAndCancelChangesNothing)
{
    // No curve: everything "(空)" and off; OK changes nothing.
    TModalScript none({OnModal<TFormCurveAttr>([](TFormCurveAttr* d) {
        // With no curve, the name field shows "(空)", the batch field is off, and OK changes
        // nothing.
        EXPECT_EQ(Child<QLineEdit>(d, "edCurveName")->text(), QStringLiteral("(空)"));
        EXPECT_FALSE(Child<QLineEdit>(d, "edPihao")->isEnabled());
        EXPECT_EQ(Child<QLabel>(d, "lbCurMMode")->text(), QStringLiteral("(空)"));
        EXPECT_EQ(Child<QPlainTextEdit>(d, "moNote")->toPlainText(), QStringLiteral("(空)"));
        Click(d, "btnOK");
    })});
    Action("N4")->trigger();
    ASSERT_TRUE(none.Done());

    TSpCurveZQ735* c = AddTestCurve();
    const int slot = Form->Graph()->IndexOfCurve(c);
    const std::vector<uint8_t> before = State(slot);
    TModalScript cancel({OnModal<TFormCurveAttr>([](TFormCurveAttr* d) {
        EXPECT_EQ(Child<QLabel>(d, "lbNote")->text(),
                  QStringLiteral("注释（还可输入499字节，一个汉字占2字节）"));
        EXPECT_EQ(Child<QLineEdit>(d, "edCurveName")->text(), QStringLiteral("未命名"));
        Child<QLineEdit>(d, "edCurveName")->setText(QStringLiteral("x"));
        Child<QPlainTextEdit>(d, "moNote")->setPlainText(QStringLiteral("y"));
        Click(d, "btnCancel");
    })});
    Action("N4")->trigger();
    ASSERT_TRUE(cancel.Done());
    // Cancel leaves the record byte for byte as it was and pushes no undo entry.
    EXPECT_EQ(State(slot), before);
    EXPECT_FALSE(Action("mnUndo")->isEnabled());

    struct {
        QString Note, Batch;
        std::string StoredNote, StoredBatch;
    } const cases[] = {
        // 497 characters and the line's CR LF fill the 499 bytes; UTF-8
        // below, GBK in the record.
        {QString(497, u'n'), QStringLiteral("B"), std::string(497, 'n') + "\r\n", "B"},
        // Two lines, each closed by CR LF.
        {QStringLiteral("一\n二"), QString(), "一\r\n二\r\n", ""},
        // A note that does not fit is refused whole: the last one stays. A batch
        // number set by the program is cut, never inside a double-byte character.
        {QString(249, u'注'), QString(80, u'批'), "一\r\n二\r\n", QString(74, u'批').toStdString()},
    };
    // Each case opens the dialog anew and reads the record back after OK.
    for (const auto& k : cases) {
        TModalScript edit({OnModal<TFormCurveAttr>([&k](TFormCurveAttr* d) {
            Child<QPlainTextEdit>(d, "moNote")->setPlainText(k.Note);
            Child<QLineEdit>(d, "edPihao")->setText(k.Batch);
            Click(d, "btnOK");
        })});
        Action("N4")->trigger();
        ASSERT_TRUE(edit.Done());
        const TMeasureParams& p = *Form->Model()->ParamsOfSlot(slot);
        EXPECT_EQ(GbkFieldToUtf8(p.Note), k.StoredNote);
        EXPECT_EQ(GbkFieldToUtf8(p.BatchNo), k.StoredBatch);
    }
}

// The note shows the room left in its field and refuses, whole, a keystroke
// or a paste that would pass it.
TEST_F(ProcessingWindow, TheNoteShowsItsRoomAndRefusesWhatPassesIt)
{
    TSpCurveZQ735* c = AddTestCurve();
    const int slot = Form->Graph()->IndexOfCurve(c);
    QStringList labels;
    QString kept;
    TModalScript edit({OnModal<TFormCurveAttr>([&](TFormCurveAttr* d) {
        auto* memo = Child<QPlainTextEdit>(d, "moNote");
        auto* label = Child<QLabel>(d, "lbNote");
        // 200 '注' are 400 bytes, and the closing CR LF makes 402, leaving 97 of 499.
        memo->setPlainText(QString(200, u'注'));  // 400 bytes and CR LF
        labels << label->text();
        memo->moveCursor(QTextCursor::End);
        // 248 characters make 496 bytes plus CR LF, 498 in all, leaving 1.
        memo->insertPlainText(QString(48, u'注'));  // 498
        labels << label->text();
        memo->insertPlainText(QStringLiteral("注"));  // 500: refused
        labels << label->text();
        memo->moveCursor(QTextCursor::Start);
        // At the start, "ab" would also reach 500 and is refused whole, but the single "a" that
        // follows fits exactly and leaves 0.
        memo->insertPlainText(QStringLiteral("ab"));  // 500: refused
        memo->insertPlainText(QStringLiteral("a"));   // 499
        labels << label->text();
        kept = memo->toPlainText();
        Click(d, "btnOK");
    })});
    Action("N4")->trigger();
    ASSERT_TRUE(edit.Done());
    const QString room = QStringLiteral("注释（还可输入%1字节，一个汉字占2字节）");
    EXPECT_EQ(labels, QStringList({room.arg(97), room.arg(1), room.arg(1), room.arg(0)}));
    // What remains is the "a" typed at the start followed by the 248 '注'; neither refused insert
    // left any part behind.
    EXPECT_EQ(kept, u'a' + QString(248, u'注'));
    EXPECT_EQ(GbkFieldToUtf8(Form->Model()->ParamsOfSlot(slot)->Note),
              (kept + QStringLiteral("\r\n")).toStdString());
}

TEST_F(ProcessingWindow, DeletionDialogAndUndoBringTheCurvesBack)
{
    TSpCurveZQ735* first = AddTestCurve();
    TSpCurveZQ735* second = AddTestCurve();
    const int s1 = Form->Graph()->IndexOfCurve(first);
    const int s2 = Form->Graph()->IndexOfCurve(second);
    // The colour and a distinct batch number are saved so that undo can be shown to restore the
    // whole record, not just the points.
    const uint32_t color2 = second->GetColor();
    SetGbkField(Form->Model()->ParamsOfSlot(s2)->BatchNo, "二号");
    const std::vector<uint8_t> state1 = State(s1), state2 = State(s2);
    // The curve added last is current.
    ASSERT_EQ(Form->Graph()->CurrentIndex(), s2);

    TModalScript script({OnModal<TDelCurve1>([&](TDelCurve1* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("删除曲线"));
        auto* del = Child<QPushButton>(d, "btnDel");
        // The second entry is the current curve: deleted, the first becomes current.
        d->Picker()->Combo()->setCurrentIndex(1);
        // Index 1 is the current curve; activated is emitted by hand because setCurrentIndex does
        // not emit it.
        d->Picker()->Combo()->activated(1);
        EXPECT_EQ(Child<QLabel>(d, "lbCurveName1")->text(), QStringLiteral("未命名"));
        del->click();
        EXPECT_EQ(Form->Graph()->CurrentIndex(), s1);
        EXPECT_EQ(d->Picker()->Count(), 1);
        del->click();
        // With both curves deleted there is no current curve (-1), and the delete button turns
        // off.
        EXPECT_EQ(Form->Graph()->CurrentIndex(), -1);
        EXPECT_FALSE(del->isEnabled());
        EXPECT_EQ(Child<QLabel>(d, "lbCurMMode1")->text(), QStringLiteral("(空)"));
        Click(d, "btnOK");
    })});
    Action("mnDelCurve")->trigger();
    ASSERT_TRUE(script.Done());
    Pump(10);
    // Events are pumped so the main window's curve list catches up with the deletions made inside
    // the dialog.
    EXPECT_EQ(Child<QComboBox>(Form.get(), "cbCurve")->count(), 0);

    // Back in reverse order, each into its own slot with record and colour.
    Action("mnUndo")->trigger();
    EXPECT_EQ(State(s1), state1);
    Action("mnUndo")->trigger();
    EXPECT_EQ(State(s2), state2);
    EXPECT_EQ(Form->Graph()->CurveAt(s2)->GetColor(), color2);
    EXPECT_EQ(Form->Graph()->CurrentIndex(), s2);
    EXPECT_EQ(Child<QComboBox>(Form.get(), "cbCurve")->count(), 2);
    EXPECT_FALSE(Action("mnUndo")->isEnabled());

    // The panel's "删除" is undone the same way; "新建" clears the stack.
    Click(Form.get(), "Button2");
    Pump(10);
    EXPECT_TRUE(Action("mnUndo")->isEnabled());
    TModalScript discard({UnsavedStep(QStringLiteral("否"))});
    Action("mnNew")->trigger();
    EXPECT_TRUE(discard.Done());
    Pump(10);
    EXPECT_FALSE(Action("mnUndo")->isEnabled());
}

TEST_F(ProcessingWindow, NothingIsProcessedWhileATaskRunsAndANewScanKeepsUndo)
{
    TSpCurveZQ735* c = AddTestCurve();
    const int slot = Form->Graph()->IndexOfCurve(c);
    // The smoothing leaves an entry on the stack, which must survive the busy period.
    Action("mnPingHua")->trigger();
    ASSERT_TRUE(Action("mnUndo")->isEnabled());
    const std::vector<uint8_t> smoothed = State(slot);

    // A task runs (a scan appending to a curve): the tool buttons that change
    // curves are off like the menu, and their commands do nothing.
    Post(UM_BUSY, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Form->Busy(); }));
    for (const char* name : {"tbTtoA", "tbPingHua", "mnUndo", "mnTtoA"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    // The handlers are called directly, bypassing the disabled actions, so an unchanged state
    // shows that each handler checks the busy state itself.
    Form->OnConvertTA();
    Form->OnSmooth();
    Form->OnUndo();
    EXPECT_EQ(State(slot), smoothed);
    Post(UM_BUSY, 0, 1);
    ASSERT_TRUE(PumpUntil([&] { return !Form->Busy(); }));
    for (const char* name : {"tbTtoA", "tbPingHua", "mnUndo", "mnTtoA"})
        EXPECT_TRUE(Action(name)->isEnabled()) << name;

    // A scan's new curve beside it: what was done to this one can still be
    // taken back (undo knows its curves by identity, not by slot).
    Post(UM_CURVE_LIST, 0, slot);
    Pump(10);
    EXPECT_TRUE(Action("mnUndo")->isEnabled());
    EXPECT_TRUE(Form->Undo()->CanUndo());
}

}  // namespace
