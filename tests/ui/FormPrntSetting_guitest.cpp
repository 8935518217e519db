// The print window: its controls and size rules, the list windows' print
// flags, and printing from the main window to the same PDF page as the
// command line.

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>

#include "../report/PdfTools.h"
#include "MainWindowFixture.h"
#include "ui/FormPrntSetting.h"

namespace {

// The window corrects size texts on a key release, so a plain setText would not trigger the
// correction. Key_0 is the key sent.
void KeyUp(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &up);
}

// The print window on its own, without a main window; each test gets a fresh one.
class PrintWindow : public ::testing::Test {
protected:
    TFormPrntSetting Form;
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(&Form, name); }
    QCheckBox* Box(const char* name) { return Child<QCheckBox>(&Form, name); }
};

TEST_F(PrintWindow, StartsPortraitWithDerivedPlotSize)
{
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("打印设置"));
    EXPECT_TRUE(Child<QRadioButton>(&Form, "rbPortrait")->isChecked());
    EXPECT_EQ(Child<QRadioButton>(&Form, "rbLandscape")->text(), QStringLiteral("横向打印"));
    // Before the window is shown the height is still its initial 12.0. The derived sizes appear
    // only after show().
    EXPECT_EQ(Edit("EditPutuHeight")->text(), QStringLiteral("12.0"));
    EXPECT_TRUE(Edit("EditPutuWidth")->isReadOnly());
    for (const char* name : {"CBBegin", "CBPara", "CBChangInfo"})
        EXPECT_TRUE(Box(name)->isChecked()) << name;
    for (const char* name : {"CBPrnFJ", "CBPrnFG", "CBPrnData"})
        EXPECT_FALSE(Box(name)->isEnabled() || Box(name)->isChecked()) << name;
    EXPECT_TRUE(Child<QPushButton>(&Form, "BTPrint")->isDefault());
    // The preview label has a fixed 208×184 size.
    EXPECT_EQ(Child<QLabel>(&Form, "IMPre")->size(), QSize(208, 184));

    Form.show();
    EXPECT_EQ(Edit("EditPutuWidth")->text(), QStringLiteral("19.4"));
    EXPECT_EQ(Edit("EditPutuHeight")->text(), QStringLiteral("10.7"));
}

TEST_F(PrintWindow, SizeTextsAreCorrectedWhenAKeyIsReleased)
{
    Form.show();
    // Margins are clamped: 25 becomes 19.5 and -3 becomes 0.
    KeyUp(Edit("EditLeft"), QStringLiteral("25"));
    EXPECT_EQ(Edit("EditLeft")->text(), QStringLiteral("19.5"));
    KeyUp(Edit("EditLeft"), QStringLiteral("-3"));
    EXPECT_EQ(Edit("EditLeft")->text(), QStringLiteral("0"));
    // A right margin of 2 narrows the plot width from 19.4 to 17.4. The height follows it at about
    // the same ratio, since 10.7/19.4 ≈ 9.6/17.4 ≈ 0.55.
    KeyUp(Edit("EditRight"), QStringLiteral("2"));
    EXPECT_EQ(Edit("EditPutuWidth")->text(), QStringLiteral("17.4"));
    EXPECT_EQ(Edit("EditPutuHeight")->text(), QStringLiteral("9.6"));  // " 9.6" without its blank
    // The plot height is only clamped, never derived again by its own edit.
    KeyUp(Edit("EditPutuHeight"), QStringLiteral("30"));
    // 30 is clamped to 28.0, and Sizes() returns the clamped value.
    EXPECT_EQ(Edit("EditPutuHeight")->text(), QStringLiteral("28.0"));
    EXPECT_FLOAT_EQ(Form.Sizes().PlotHeightCm, 28.0f);
    // Letters never get in.
    Edit("EditTop")->setText(QStringLiteral("1x"));
    EXPECT_EQ(Edit("EditTop")->text(), QStringLiteral("1"));
    // A box change derives the height again.
    Box("CBBegin")->click();
    EXPECT_EQ(Edit("EditPutuHeight")->text(), QStringLiteral("9.6"));
}

TEST_F(PrintWindow, IndicatorsShowTheListWindowsFlagsOnly)
{
    // Only the list window's setter checks and enables the box. A click by the operator leaves it
    // checked.
    Form.SetPrintPeaks(true);
    EXPECT_TRUE(Box("CBPrnFJ")->isChecked() && Box("CBPrnFJ")->isEnabled());
    EXPECT_TRUE(Form.PrintPeaks());
    Box("CBPrnFJ")->click();  // the operator cannot switch it here
    EXPECT_TRUE(Box("CBPrnFJ")->isChecked());
    EXPECT_TRUE(Form.Blocks().Peaks);
    // Peak and valley rows, each led by its header row.
    Form.SetPeakRows({{"序号", "波长", "峰尖数值"}, {"1", "1601.000", "30.5"}},
                     {{"序号", "波长", "峰谷数值"}, {"1", "2850.000", "8.0"}});
    Form.SetPrintValleys(true);
    Form.SetPrintData(true);
    EXPECT_TRUE(Form.Blocks().Valleys && Form.Blocks().Data);
    // A copy is taken so the later comparison is against the image as it was, not against the
    // window's current image.
    const QImage withLists = Form.PreviewImage().copy();
    Form.SetPrintPeaks(false);
    EXPECT_FALSE(Box("CBPrnFJ")->isChecked() || Box("CBPrnFJ")->isEnabled());
    EXPECT_NE(Form.PreviewImage(), withLists);  // the preview was drawn again
}

TEST_F(PrintWindow, LandscapeKeepsTheListsAndWidensThePlot)
{
    Form.show();
    Form.SetPrintData(true);
    // The box's position is kept to show that switching orientation does not move the controls.
    const int portraitY = Box("CBBegin")->y();
    Child<QRadioButton>(&Form, "rbLandscape")->setChecked(true);
    EXPECT_TRUE(Form.Sizes().Landscape);
    // In landscape the paper is 28.0 cm wide and the plot becomes 27.9 × 15.3, again a ratio of
    // about 0.55.
    EXPECT_FLOAT_EQ(Form.Sizes().PaperWidthCm, 28.0f);
    EXPECT_EQ(Edit("EditPutuWidth")->text(), QStringLiteral("27.9"));
    EXPECT_EQ(Edit("EditPutuHeight")->text(), QStringLiteral("15.3"));
    // The lists print on the pages after the plot's.
    for (const char* name : {"CBPrnFJ", "CBPrnFG", "CBPrnData"})
        EXPECT_TRUE(Box(name)->isVisible()) << name;
    EXPECT_EQ(Box("CBBegin")->y(), portraitY);
    EXPECT_TRUE(Form.Blocks().Data);
    Child<QRadioButton>(&Form, "rbPortrait")->setChecked(true);
    // Returning to portrait derives the portrait width again.
    EXPECT_EQ(Edit("EditPutuWidth")->text(), QStringLiteral("19.4"));
}

// The preview is the first page as it prints, and counts the pages.
TEST_F(PrintWindow, PreviewFollowsTheTopMarginAndCountsThePages)
{
    Form.show();
    // The first row of the preview's sheet, from the top, with a long dark run: the plot's frame.
    auto frameRow = [this] {
        const QImage& im = Form.PreviewImage();
        for (int y = 12; y < im.height(); ++y) {
            int dark = 0;
            for (int x = 0; x < im.width(); ++x)
                dark += qGray(im.pixel(x, y)) < 150;
            if (dark > im.width() / 3)
                return y;
        }
        return -1;
    };
    const int at0 = frameRow();
    ASSERT_GT(at0, 0);
    // Moves the top margin to 10 cm; the plot's frame is expected to move down with it.
    KeyUp(Edit("EditTop"), QStringLiteral("10"));
    const int at10 = frameRow();
    // About 160 preview pixels for 29.7 cm: 10 cm is some 54 pixels, less
    // the 2 cm the frame stood below the sheet's top already.
    EXPECT_NEAR(at10 - at0, (10.0 - 2.07) * 160 / 29.7, 4);
    EXPECT_EQ(Form.PreviewPages(), 1);

    // A header row plus 200 data rows. With data printing on, the preview counts 5 pages instead
    // of 1.
    std::vector<TReportRow> rows{{"序号", "波数", "测量值"}};
    for (int i = 1; i <= 200; ++i)
        rows.push_back({std::to_string(i), "4000.00", "1.00"});
    Form.SetDataRows(rows, 0);
    Form.SetPrintData(true);
    EXPECT_EQ(Form.PreviewPages(), 5);
}

// The print window here is the main window's own, opened without the worker.
class PrintFromMainWindow : public MainWindowFixture {
protected:
    void SetUp() override
    {
        TForm1Options options;
        options.StartWorker = false;
        OpenWindow(options);
    }
    TFormPrntSetting& Print() { return Form->FormPrntSetting(); }
};

TEST_F(PrintFromMainWindow, WithoutACurveThePrintButtonOnlyCloses)
{
    QAction* print = Action("mnPrint");
    ASSERT_TRUE(print->isEnabled());
    EXPECT_TRUE(Action("tbPrint")->isEnabled());
    print->trigger();
    ASSERT_TRUE(Print().isVisible());
    bool asked = false;
    // The chooser replaces the file dialog, and asked records whether printing ever needed a PDF
    // path.
    Print().SetPdfPathChooser([&] {
        asked = true;
        return QString();
    });
    Child<QPushButton>(&Print(), "BTPrint")->click();
    EXPECT_FALSE(Print().isVisible());
    EXPECT_FALSE(asked);
}

TEST_F(PrintFromMainWindow, PrintsTheSamePageAsTheCommandLine)
{
    const QString file = QStringLiteral(ZQ735_TEST_DATA "/report/ps.ir");
    {
        // The open dialog is answered by the script, which must have run before OnOpen returns.
        TModalScript script({FileStep(file)});
        Form->OnOpen();
        ASSERT_TRUE(script.Done());
    }
    ASSERT_NE(Form->Graph()->CurrentCurve(), nullptr);
    // Cursor reading is switched on so the test can check that opening printing switches it off.
    Form->SetCursorRead(true);
    Action("tbPrint")->trigger();
    EXPECT_FALSE(Form->CursorRead());
    ASSERT_TRUE(Print().isVisible());
    const QString pdf = Path(QStringLiteral("window.pdf"));
    Print().SetPdfPathChooser([&] { return pdf; });
    // With CBToPdf checked, printing writes to the path from the chooser instead of a printer.
    Child<QCheckBox>(&Print(), "CBToPdf")->setChecked(true);
    Child<QPushButton>(&Print(), "BTPrint")->click();
    EXPECT_FALSE(Print().isVisible());
    ASSERT_EQ(PdfPages(pdf.toStdString()), 1);

    const std::string cliPdf = Path(QStringLiteral("cli.pdf")).toStdString();
    // The command-line tool writes its report of the same file. Its output is discarded, and only
    // the PDF is compared.
    RunTool(std::string(ZQ735_BIN_DIR) + "/app/zq735-cli report " + Quoted(file.toStdString()) + " -o " +
            Quoted(cliPdf) + " >/dev/null 2>&1");
    const std::string windowText = PdfText(pdf.toStdString());
    EXPECT_TRUE(Contains(windowText, "波数范围")) << windowText;
    EXPECT_EQ(windowText, PdfText(cliPdf));
    // Both PDFs are rendered with the same argument 50, so the pictures can be compared pixel for
    // pixel.
    const QImage windowPage = PdfPicture(pdf.toStdString(), 50);
    ASSERT_FALSE(windowPage.isNull());
    EXPECT_EQ(windowPage, PdfPicture(cliPdf, 50));
}

TEST_F(PrintFromMainWindow, PreviewShowsTheRealPageAndKeepsTheSizes)
{
    AddTestCurve();
    Action("mnPrint")->trigger();
    ASSERT_TRUE(Print().isVisible());
    Child<QRadioButton>(&Print(), "rbLandscape")->setChecked(true);
    // -1 stays if the preview dialog holds no QPrintPreviewWidget.
    int pages = -1;
    // The script reads the page count from the modal preview and rejects the dialog, so the click
    // below returns.
    TModalScript script({OnModal<QPrintPreviewDialog>([&pages](QPrintPreviewDialog* d) {
        if (auto* w = d->findChild<QPrintPreviewWidget*>())
            pages = w->pageCount();
        d->reject();
    })});
    Child<QPushButton>(&Print(), "BTPreview")->click();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(pages, 1);
    // Only printing takes the printer's paper into the window.
    EXPECT_FLOAT_EQ(Print().Sizes().PaperWidthCm, 28.0f);
    EXPECT_TRUE(Print().isVisible());

    // A long list: the preview shows the further pages too.
    std::vector<TReportRow> rows{{"序号", "波数", "测量值"}};
    for (int i = 1; i <= 200; ++i)
        rows.push_back({std::to_string(i), "4000.00", "1.00"});
    Print().SetDataRows(rows, 0);
    Print().SetPrintData(true);
    // The same dialog handling again, now with 200 data rows to print.
    TModalScript again({OnModal<QPrintPreviewDialog>([&pages](QPrintPreviewDialog* d) {
        if (auto* w = d->findChild<QPrintPreviewWidget*>())
            pages = w->pageCount();
        d->reject();
    })});
    Child<QPushButton>(&Print(), "BTPreview")->click();
    EXPECT_TRUE(again.Done());
    EXPECT_GT(pages, 2);
}

}  // namespace
