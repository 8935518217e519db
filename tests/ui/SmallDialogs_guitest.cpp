/*
 * Tests for the small dialogs, each driven through its modal loop. A WhenModal handler is queued
 * before the call that opens a dialog; it runs while the dialog is modal, reads its widgets, types
 * and clicks, and saves what it saw in captured locals that are checked after Execute or exec
 * returns. AnswerMessageBox is queued before the click that raises a message box, and TBoxSeen
 * records its count, title, text and icon. The SysSettingsCommand fixture points the data folder
 * at a temporary directory, so RunSysSettingsCommand's password prompt, settings dialog,
 * configuration write and result message all act on that folder.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "GuiTestSupport.h"
#include "acquisition/SysConfig.h"
#include "tests/support/FullDisk.h"
#include "ui/DlgAbout.h"
#include "ui/DlgInputOne.h"
#include "ui/DlgInputStr.h"
#include "ui/DlgSysSetting.h"
#include "ui/FormExit1.h"
#include "ui/FormPassWord.h"
#include "ui/NumericText.h"
#include "ui/RadioGroup.h"

namespace {

// The first run shows Value formatted to Decimals places, so 1600 with 3 decimals appears as
// "1600.000". The second run starts from the 12.5 accepted in the first.
TEST(DlgInputOne, ShowsTheValueWithItsDecimalsAndKeepsTheLastAnswer)
{
    TDlgInputOne dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("输入窗口"));
    dialog.Value = 1600.0f;
    dialog.Decimals = 3;
    dialog.Accepted = true;  // from an earlier use
    QString shown;
    bool acceptedWhileOpen = true;
    // The handler runs only once the dialog is modal, so it sees the state that Execute prepared,
    // not the state set above.
    WhenModal<TDlgInputOne>([&](TDlgInputOne* d) {
        shown = d->Edit()->text();
        acceptedWhileOpen = d->Accepted;
        d->Edit()->setText(QStringLiteral("12.5"));
        Click(d, "btnOK");
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(shown, QStringLiteral("1600.000"));
    // Opening the dialog clears Accepted, so a true left from an earlier use does not count as an
    // answer.
    EXPECT_FALSE(acceptedWhileOpen);
    EXPECT_FLOAT_EQ(dialog.Value, 12.5f);

    // Empty edit: OK does nothing. A lone sign: the conversion message, and
    // the dialog stays open. Cancel keeps the last value.
    TBoxSeen box;
    bool openAfterEmptyOK = false;
    bool openAfterBadOK = false;
    WhenModal<TDlgInputOne>([&](TDlgInputOne* d) {
        EXPECT_EQ(d->Edit()->text(), QStringLiteral("12.500"));
        d->Edit()->clear();
        Click(d, "btnOK");
        openAfterEmptyOK = d->isVisible();
        d->Edit()->setText(QStringLiteral("-"));
        // Queued before the OK click, because "-" fails conversion and raises a message box that
        // would otherwise block the handler.
        AnswerMessageBox(box);
        Click(d, "btnOK");
        openAfterBadOK = d->isVisible();
        Click(d, "btnCancel");
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(openAfterEmptyOK);
    EXPECT_TRUE(openAfterBadOK);
    EXPECT_EQ(box.Count, 1);
    EXPECT_TRUE(box.Text.contains(QStringLiteral("'-'"))) << box.Text.toStdString();
    EXPECT_FALSE(dialog.Accepted);
    EXPECT_FLOAT_EQ(dialog.Value, 12.5f);
}

TEST(DlgInputOne, EditAcceptsNumericTextOnly)
{
    // A no-op beep keeps the refused keystrokes silent; the empty function below puts the default
    // back for later tests.
    SetNumericBeep([] {});
    TDlgInputOne dialog;
    // Only the letters are refused, so "4a0.0x" keeps "40.0".
    dialog.Edit()->setText(QStringLiteral("4a0.0x"));
    EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("40.0"));
    SetNumericBeep({});
}

TEST(DlgInputStr, OkNeedsTextAndTheEditKeepsItsLastText)
{
    TDlgInputStr dialog;
    // The prompt also becomes the window title.
    SetPrompt(dialog, QStringLiteral("请输入样品名称"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("请输入样品名称"));
    EXPECT_FALSE(dialog.Accepted);
    bool openAfterEmptyOK = false;
    bool acceptedAfterEmptyOK = true;
    WhenModal<TDlgInputStr>([&](TDlgInputStr* d) {
        Click(d, "btnOK");
        openAfterEmptyOK = d->isVisible();
        acceptedAfterEmptyOK = d->Accepted;
        d->Edit()->setText(QStringLiteral("样品A"));
        Click(d, "btnOK");
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(openAfterEmptyOK);
    EXPECT_FALSE(acceptedAfterEmptyOK);
    EXPECT_EQ(dialog.Text, QStringLiteral("样品A"));

    QString shownAgain;
    WhenModal<TDlgInputStr>([&](TDlgInputStr* d) {
        shownAgain = d->Edit()->text();
        d->Edit()->setText(QStringLiteral("other"));
        Click(d, "btnCancel");
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(shownAgain, QStringLiteral("样品A"));
    EXPECT_EQ(dialog.Text, QStringLiteral("样品A"));
}

TEST(DlgInputStr, TextIsLimitedTo18GbkBytesWithoutSplittingACharacter)
{
    TDlgInputStr dialog;
    QLineEdit* edit = dialog.Edit();
    edit->clear();
    edit->insert(QStringLiteral("光谱光谱光谱光谱光"));  // 9 characters, 18 bytes
    EXPECT_EQ(edit->text(), QStringLiteral("光谱光谱光谱光谱光"));
    // A tenth character would bring the text to 20 bytes, so the whole insert is refused.
    edit->insert(QStringLiteral("谱"));
    EXPECT_EQ(edit->text(), QStringLiteral("光谱光谱光谱光谱光"));
    edit->setText(QStringLiteral("光谱光谱光谱光谱1"));  // 17 bytes: room for one more byte only
    // Puts the cursor at the end, so the inserts below append.
    edit->end(false);
    // The two-byte character does not fit in the one byte left and is refused whole; the one-byte
    // digit below fits and fills the 18 bytes.
    edit->insert(QStringLiteral("谱"));
    EXPECT_EQ(edit->text(), QStringLiteral("光谱光谱光谱光谱1"));
    edit->insert(QStringLiteral("2"));
    EXPECT_EQ(edit->text(), QStringLiteral("光谱光谱光谱光谱12"));
}

TEST(FormPassWord, WrongPasswordIsReportedAndTheDialogStaysOpen)
{
    // Only an exact match passes: a trailing space or an empty string fails.
    EXPECT_TRUE(CheckPassword(QStringLiteral("583194")));
    EXPECT_FALSE(CheckPassword(QStringLiteral("583194 ")));
    EXPECT_FALSE(CheckPassword(QString()));

    TFormPassWord dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("提示"));
    auto* edit = Child<QLineEdit>(&dialog, "EditPassWord");
    ASSERT_NE(edit, nullptr);
    // This text must be gone when the dialog opens (emptyOnShow).
    edit->setText(QStringLiteral("left over"));
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->maxLength(), 20);

    TBoxSeen box;
    bool emptyOnShow = false;
    bool openAfterWrong = false;
    WhenModal<TFormPassWord>([&](TFormPassWord* d) {
        emptyOnShow = edit->text().isEmpty();
        edit->setText(QStringLiteral("123456"));
        AnswerMessageBox(box);
        Click(d, "btnOK");
        openAfterWrong = d->isVisible();
        edit->setText(QStringLiteral("583194"));
        Click(d, "btnOK");
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(emptyOnShow);
    EXPECT_TRUE(openAfterWrong);
    EXPECT_EQ(box.Count, 1);
    EXPECT_EQ(box.Title, QStringLiteral("密码错误"));
    EXPECT_EQ(box.Text, QStringLiteral("您输入的密码不正确!"));
    EXPECT_EQ(box.Icon, QMessageBox::Warning);

    WhenModal<TFormPassWord>([&](TFormPassWord* d) { Click(d, "btnCancel"); });
    EXPECT_FALSE(dialog.Execute());
}

TEST(FormExit1, ConfirmedOnlyByOK)
{
    TFormExit1 dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("退出系统"));
    WhenModal<TFormExit1>([](TFormExit1* d) { Click(d, "btnOK"); });
    EXPECT_TRUE(dialog.Execute());
    WhenModal<TFormExit1>([](TFormExit1* d) { Click(d, "btnCancel"); });
    EXPECT_FALSE(dialog.Execute());
    // Cancel clears Confirmed, although the OK run before had set it.
    EXPECT_FALSE(dialog.Confirmed);
}

TEST(DlgAbout, ShowsTitleVersionAndMakerAndClosesWithItsButton)
{
    TDlgAbout dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("关于"));
    QStringList texts;
    // Gathers every label's text, so the checks do not depend on which label holds which text.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("ZQ735红外分光光度计软件")));
    EXPECT_TRUE(texts.contains(QStringLiteral("版本号 1.0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("ZQ735 Project")));
    WhenModal<TDlgAbout>([](TDlgAbout* d) { Click(d, "btnClose"); });
    dialog.exec();
    EXPECT_FALSE(dialog.isVisible());
}

// The settings command as the main window runs it: password, settings
// dialog, configuration file, message.
class SysSettingsCommand : public ::testing::Test {
protected:
    // Every config read and write in these tests goes to the temporary directory; TearDown clears
    // the folder again.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        SetDataFolder(Dir.path());
    }
    void TearDown() override { SetDataFolder(QString()); }

    // Checks only whether the file exists in the temporary directory, not what it holds.
    bool ConfigWritten() const { return QFile::exists(Dir.filePath(QString::fromLatin1(kConfigFileName))); }

    void AnswerPassword(const char* text)
    {
        WhenModal<TFormPassWord>([text](TFormPassWord* d) {
            Child<QLineEdit>(d, "EditPassWord")->setText(QString::fromLatin1(text));
            Click(d, "btnOK");
        });
    }

    QTemporaryDir Dir;
    // Held by the fixture and passed to each RunSysSettingsCommand call, as the main window does.
    TFormPassWord Password;
    TDlgSysSetting Settings;
};

TEST_F(SysSettingsCommand, CancelledPasswordOrSettingsChangeNothing)
{
    // The fields, in order, are MotorType, StrayLightCorr and DebugMode, as the checks in the next
    // test show.
    TSysSettings s{1, 1, 0};
    WhenModal<TFormPassWord>([](TFormPassWord* d) { Click(d, "btnCancel"); });
    // A cancelled password returns false before the settings dialog is shown.
    EXPECT_FALSE(RunSysSettingsCommand(Password, Settings, s));

    AnswerPassword("583194");
    WhenModal<TDlgSysSetting>([](TDlgSysSetting* d) {
        Child<TRadioGroup>(d, "RGMotorS")->SetItemIndex(0);
        Click(d, "btnCancel");
    });
    // The radio change was made but cancelled, so s keeps MotorType 1 and no file is written.
    EXPECT_FALSE(RunSysSettingsCommand(Password, Settings, s));
    EXPECT_EQ(s.MotorType, 1);
    EXPECT_FALSE(ConfigWritten());
}

TEST_F(SysSettingsCommand, AcceptedSettingsAreReturnedAndSaved)
{
    TSysSettings s{1, 1, 0};
    AnswerPassword("583194");
    int shownMotor = -1;
    bool shownStray = false;
    bool shownDebug = true;
    // The dialog opens showing s: motor index 1, the stray-light box checked, debug unchecked.
    WhenModal<TDlgSysSetting>([&](TDlgSysSetting* d) {
        auto* motor = Child<TRadioGroup>(d, "RGMotorS");
        shownMotor = motor->ItemIndex();
        shownStray = Child<QCheckBox>(d, "CBZSG")->isChecked();
        shownDebug = Child<QCheckBox>(d, "CBDebug")->isChecked();
        EXPECT_EQ(motor->ItemText(0), QStringLiteral("进口"));
        EXPECT_EQ(motor->ItemText(1), QStringLiteral("国产"));
        motor->SetItemIndex(0);
        Child<QCheckBox>(d, "CBDebug")->setChecked(true);
        Click(d, "btnOK");
    });
    TBoxSeen box;
    AnswerMessageBox(box);
    EXPECT_TRUE(RunSysSettingsCommand(Password, Settings, s));
    EXPECT_EQ(shownMotor, 1);
    EXPECT_TRUE(shownStray);
    EXPECT_FALSE(shownDebug);
    EXPECT_EQ(s.MotorType, 0);
    EXPECT_EQ(s.StrayLightCorr, 1);
    EXPECT_EQ(s.DebugMode, 1);
    EXPECT_EQ(box.Text, QStringLiteral("系统参数存盘成功！"));

    // Filled with 9s so that any 0 or 1 seen below must have come from the file.
    TSysSettings reread{9, 9, 0};
    ASSERT_TRUE(ReadConfig(QString::fromLatin1(kConfigFileName), reread));
    EXPECT_EQ(reread.MotorType, 0);
    EXPECT_EQ(reread.StrayLightCorr, 1);
    EXPECT_EQ(reread.DebugMode, 0);  // the debug switch stays in memory
}

TEST_F(SysSettingsCommand, AFailedWriteIsReportedButTheSettingsHold)
{
    // The folder does not exist, so the write fails; the command still returns true and s keeps
    // the accepted values.
    SetDataFolder(Dir.filePath(QStringLiteral("no/such/folder")));
    TSysSettings s{1, 1, 0};
    AnswerPassword("583194");
    WhenModal<TDlgSysSetting>([](TDlgSysSetting* d) {
        Child<QCheckBox>(d, "CBZSG")->setChecked(false);
        Click(d, "btnOK");
    });
    TBoxSeen box;
    AnswerMessageBox(box);
    EXPECT_TRUE(RunSysSettingsCommand(Password, Settings, s));
    EXPECT_EQ(s.StrayLightCorr, 0);
    EXPECT_EQ(box.Text, QStringLiteral("系统参数存盘失败！"));
}

TEST_F(SysSettingsCommand, AFullDiskIsReportedAndThePreviousFileStays)
{
    // Writes a known file first, so the failed save can be compared against it byte for byte.
    ASSERT_TRUE(WriteConfig(QString::fromLatin1(kConfigFileName), TSysSettings{1, 1, 0}));
    QFile file(DataFilePath(QString::fromLatin1(kConfigFileName)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    TSysSettings s{1, 1, 0};
    AnswerPassword("583194");
    WhenModal<TDlgSysSetting>([](TDlgSysSetting* d) {
        Child<QCheckBox>(d, "CBZSG")->setChecked(false);
        Click(d, "btnOK");
    });
    TBoxSeen box;
    AnswerMessageBox(box);
    {
        // The command runs inside this block while TFullDisk is active; the ASSERT ends the test
        // if the full disk could not be set up.
        TFullDisk full(100);
        ASSERT_TRUE(full.Active());
        EXPECT_TRUE(RunSysSettingsCommand(Password, Settings, s));
    }
    EXPECT_EQ(box.Text, QStringLiteral("系统参数存盘失败！"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // Exactly one file, hidden ones included: the failed save left no partial or temporary file
    // next to the configuration.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

}  // namespace
