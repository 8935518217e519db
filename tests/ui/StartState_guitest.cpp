// What the window finds at start and leaves for the next one: the system
// configuration written once after the notice that it could not be read,
// the operator's measurement parameters back as they were left, and the
// word that a 100 % baseline was stored.

#include <QFile>

#include "MainWindowFixture.h"
#include "acquisition/RememberedParams.h"

namespace {

class StartState : public MainWindowFixture {
protected:
    // A start of the program on the test's folder, answering what it asks.
    void Restart(TBoxSeen& seen)
    {
        Form.reset();
        TModalScript script({BoxStep(seen)}, 2000, false);
        TForm1Options options;
        options.StartWorker = false;
        options.ConfirmExit = false;
        options.DataFolder = Dir.path();
        SetDataFolder(Dir.path());
        Form = std::make_unique<TForm1>(options);
        Form->resize(1100, 750);
        Form->show();
        ASSERT_TRUE(PumpUntil([&] { return Form->Started(); }));
        // A box would come at once; give the script its chance to see it.
        Pump(50);
    }
};

TEST_F(StartState, TheDefaultsAreWrittenOnceAfterTheNoticeAndReadFromThenOn)
{
    ASSERT_TRUE(Dir.isValid());
    TBoxSeen first;
    Restart(first);
    EXPECT_EQ(first.Count, 1);
    EXPECT_EQ(first.Text, QStringLiteral("无法读取系统参数，按默认值处理。"));
    QFile file(Path(QString::fromLatin1(kConfigFileName)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto image = ConfigImage(TSysSettings{});
    EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(image.data()), kConfigFileSize));

    TBoxSeen second;
    Restart(second);
    EXPECT_EQ(second.Count, 0) << second.Text.toStdString();

    // A damaged file says so once more and is then replaced by the defaults.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.left(300));
    file.close();
    TBoxSeen third;
    Restart(third);
    EXPECT_EQ(third.Count, 1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

TEST_F(StartState, TheOperatorsParametersAreBackAfterARestart)
{
    TForm1Options options;
    options.StartWorker = false;
    OpenWindow(options);
    TMeasureParams p = Form->Model()->CurrentParams();
    p.Mode = 1;
    p.Speed = 0;
    p.Slit = 1;
    p.Response = 3;
    p.XStart = 3000.0f;
    p.XEnd = 1000.0f;
    p.YStart = 0.0f;
    p.YEnd = 3.0f;
    Form->Model()->SetParams(p);

    TBoxSeen seen;
    Restart(seen);
    EXPECT_EQ(seen.Count, 0);
    const TMeasureParams now = Form->Model()->CurrentParams();
    EXPECT_EQ(now.Mode, 1);
    EXPECT_EQ(now.Speed, 0);
    EXPECT_EQ(now.Slit, 1);
    EXPECT_EQ(now.Response, 3);
    EXPECT_EQ(now.XStart, 3000.0f);
    EXPECT_EQ(now.YEnd, 3.0f);
    // The window shows them as it shows parameters just set.
    EXPECT_EQ(LabelText("lbMMode"), QStringLiteral("吸光度(Abs)"));
    EXPECT_EQ(LabelText("lbScanSpeed"), QStringLiteral("很快(4cm-1)"));
    EXPECT_EQ(LabelText("lbSlit"), QStringLiteral("很宽"));
    EXPECT_EQ(LabelText("lbRTime"), QStringLiteral("慢"));
    EXPECT_EQ(Edit("EditWs")->text(), QStringLiteral("3000.0"));
    EXPECT_EQ(Edit("EditWe")->text(), QStringLiteral("1000.0"));
    EXPECT_EQ(Form->Graph()->GetViewRange().XFrom, 3000.0f);
}

TEST_F(StartState, AStoredHundredPercentLineIsAnnounced)
{
    TForm1Options options;
    options.StartWorker = false;
    OpenWindow(options);
    TBoxSeen seen;
    TModalScript script({BoxStep(seen)});
    Post(UM_BASELINE, BaselineHundredStored, 1);
    ASSERT_TRUE(PumpUntil([&] { return script.Done(); }));
    EXPECT_EQ(seen.Count, 1);
    EXPECT_EQ(seen.Text, QStringLiteral("100%基线已存储"));
    // It says nothing about the background baseline.
    EXPECT_FALSE(Form->BaselineValid());
}

}  // namespace
