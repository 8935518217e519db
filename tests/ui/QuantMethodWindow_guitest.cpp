// The method window: a method set up in its table, standards and a
// validation set taken from files and typed concentrations, calibrated on
// its thread, predictions of files, of the current curve and after a scan,
// the results exported, and the method saved and opened again; and the
// main window's menu item that shows it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <fstream>

#include "MainWindowFixture.h"
#include "archive/Archive.h"
#include "formats/SpectrumFiles.h"
#include "ui/FrmQuantMethod.h"

namespace {

// Each test writes its spectra, archives and reports under Dir, which QTemporaryDir deletes when
// the fixture is destroyed.
class QuantMethodWindow : public ::testing::Test {
protected:
    // Absorbance 4000-400 cm-1 every 2 cm-1 with a band at 1500 cm-1 of height a.
    QString Spectrum(const QString& name, double a)
    {
        // Writes a header and then one line per point, from 4000 down to 400, which is 1801 lines.
        // At x = 1500 the value is 0.065 + a; at 1540 the band term is exp(-11.1), about 1.5e-5,
        // so the straight baseline between 1540 and 1440 leaves a height close to a.
        const QString path = Dir.filePath(name + ".csv");
        std::ofstream out(path.toStdString());
        out << "wavenumber (cm-1)," << name.toStdString() << " (Abs)\n";
        for (int x = 4000; x >= 400; x -= 2)
            out << x << "," << 0.05 + 1e-5 * x + a * std::exp(-std::pow((x - 1500) / 12.0, 2)) << "\n";
        return path;
    }

    static TDocCurve CurveOf(const QString& path)
    {
        TSpectrumDocument doc;
        EXPECT_TRUE(ReadIntoDocument(doc, path.toStdString(), ImportKindOf(path.toStdString())).Ok());
        // A failed read is only an EXPECT, so the caller goes on; when NthSlot(1) is negative, an
        // empty TDocCurve is returned instead.
        return doc.NthSlot(1) >= 0 ? *doc.At(doc.NthSlot(1)) : TDocCurve{};
    }

    // The sample rows from `first` on get these concentrations; `validate`
    // marks them as the validation set.
    static void Concentrations(TFrmQuantMethod& w, int first, const std::vector<double>& c,
                               bool validate = false)
    {
        // Column 2 holds the concentration; the combo box in column 1 sets the role (index 0 is a
        // standard, 1 is validation). The table takes ownership of each new item.
        QTableWidget* t = w.Samples();
        for (size_t i = 0; i < c.size(); ++i) {
            const int row = first + static_cast<int>(i);
            t->setItem(row, 2, new QTableWidgetItem(QString::number(c[i])));
            qobject_cast<QComboBox*>(t->cellWidget(row, 1))->setCurrentIndex(validate ? 1 : 0);
        }
    }

    // Starts the work and runs the event loop until the window's signal
    // comes (the time-out is a safety limit); the signal's value, or -1.
    template <class Arg>
    static int WaitFor(TFrmQuantMethod& w, void (TFrmQuantMethod::*signal)(Arg),
                       const std::function<bool()>& start)
    {
        // The loop, value and connection are all local; the lambda writes value and quits the
        // loop, and the timer quits it anyway once the limit passes.
        QEventLoop loop;
        int value = -1;
        const QMetaObject::Connection c = QObject::connect(&w, signal, &loop, [&](Arg v) {
            value = static_cast<int>(v);
            loop.quit();
        });
        QTimer::singleShot(WaitLimitMs(120000), &loop, &QEventLoop::quit);
        // The signal may come at once, before the loop runs.
        if (start() && value < 0)
            loop.exec();
        // Disconnecting keeps a later emission from writing into this finished frame's locals.
        QObject::disconnect(c);
        return value;
    }

    static bool WaitCalibrated(TFrmQuantMethod& w)
    {
        // The Calibrated signal carries 1 on success, so a refusal or a time-out (-1) counts as
        // failure.
        return WaitFor(w, &TFrmQuantMethod::Calibrated, [&] { return w.Calibrate(); }) == 1;
    }

    // A height method at 1500 over 1540-1440, calibrated from four
    // standards and checked on two validation samples.
    void CalibratedWindow(TFrmQuantMethod& w)
    {
        // Heights are 0.1·c, so the four standards (0.5 to 4) lie on a line, giving R² = 1; the
        // rows follow the order of the files, which is why rows 4 and 5 are the two validation
        // samples.
        w.Analytes()->item(0, 3)->setText(QStringLiteral("1500,1540,1440"));
        QStringList files;
        for (double c : {0.5, 1.0, 2.0, 4.0, 1.5, 3.0})
            files << Spectrum(QStringLiteral("s%1").arg(c), 0.1 * c);
        w.AddFiles(files);
        Concentrations(w, 0, {0.5, 1, 2, 4});
        Concentrations(w, 4, {1.5, 3}, true);
        ASSERT_TRUE(WaitCalibrated(w)) << w.CalibrationText().toStdString();
    }

    QTemporaryDir Dir;
};

TEST_F(QuantMethodWindow, CalibratesFromFilesReportsAndPredicts)
{
    TDocCurve current;
    TQuantMethodHost host;
    // current is captured by reference, so assigning it later changes what PredictCurrent sees.
    host.CurrentCurve = [&]() -> std::optional<TDocCurve> { return current; };
    const std::string archivePath = Dir.filePath("archive.db").toStdString();
    host.ArchiveLocation = [&] { return archivePath; };
    TFrmQuantMethod w(host);
    CalibratedWindow(w);
    const std::string text = w.CalibrationText().toStdString();
    for (const char* part : {"R² = 1.000000", "LOD", "没有异常的标准", "验证 2 个：RMSEP"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

    // Files: one inside the range, one above it, one that cannot be read.
    QFile broken(Dir.filePath("broken.csv"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not,a\nspectrum\n");
    broken.close();
    const QStringList files = {Spectrum("u1", 0.25), Spectrum("u2", 0.8), broken.fileName()};
    ASSERT_EQ(WaitFor(w, &TFrmQuantMethod::Predicted, [&] { return w.PredictFiles(files); }), 3);
    QTableWidget* r = w.Results();
    ASSERT_EQ(r->rowCount(), 3);
    // u1 has height 0.25, which is 2.5 on the 0.1-per-unit line; u2 predicts 8, above the
    // standards' 0.5 to 4. The unreadable file gets "-" and a reason.
    EXPECT_NEAR(r->item(0, 2)->text().toDouble(), 2.5, 1e-4);
    EXPECT_EQ(r->item(1, 4)->text(), QStringLiteral("高于校正范围"));
    EXPECT_EQ(r->item(2, 2)->text(), QStringLiteral("-"));
    EXPECT_FALSE(r->item(2, 4)->text().isEmpty());

    // The current curve, and a scan's end only with "扫描后计算" on.
    current = CurveOf(Spectrum("cur", 0.1));
    EXPECT_TRUE(w.PredictCurrent());
    // The curve with height 0.1 predicts 1.0 and is added as row 3.
    EXPECT_NEAR(r->item(3, 2)->text().toDouble(), 1.0, 1e-4);
    w.Scanned(current);
    // With "扫描后计算" off, a scan adds no row; once it is on, the same scan adds row 4.
    EXPECT_EQ(r->rowCount(), 4);
    w.findChild<QCheckBox*>(QStringLiteral("chkQmAfterScan"))->setChecked(true);
    w.Scanned(current);
    EXPECT_EQ(r->rowCount(), 5);

    // Every result leaves in the CSV, the failure with its reason; the reports are written.
    ASSERT_TRUE(w.ExportResults(Dir.filePath("r.csv")));
    QFile csv(Dir.filePath("r.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString all = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(all.startsWith(QStringLiteral("sample,analyte,value,low,high,unit,range,error\n")));
    EXPECT_EQ(all.count(QStringLiteral(",石英,")), 5);
    EXPECT_TRUE(all.contains(QStringLiteral(",above,")));
    // The failed file keeps its row in the CSV, with empty value, low, high and range fields but
    // the unit still filled in.
    EXPECT_TRUE(all.contains(broken.fileName() + ",石英,,,,mg,,"));
    // Into the archive: the method once and every result, the failure with its reason.
    ASSERT_EQ(WaitFor(w, &TFrmQuantMethod::Archived, [&] { return w.ArchiveResults(); }), 1)
        << w.StatusText().toStdString();
    std::string why;
    auto archive = TArchive::Open(archivePath, why);
    ASSERT_TRUE(archive) << why;
    std::vector<TArchivedResult> kept;
    // All five results come back from the archive in order: index 1 is u2 (above the range), and
    // index 2 is the unreadable file with its error.
    ASSERT_TRUE(archive->QuantResults(0, kept, why)) << why;
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept[1].Range, "above");
    EXPECT_FALSE(kept[2].Error.empty());
    QString error;
    EXPECT_TRUE(w.WriteCalibrationReport(Dir.filePath("cal.pdf"), &error)) << error.toStdString();
    EXPECT_TRUE(w.WriteResultsReport(Dir.filePath("res.pdf"), &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(Dir.filePath("cal.pdf")));
    EXPECT_TRUE(QFile::exists(Dir.filePath("res.pdf")));
}

TEST_F(QuantMethodWindow, StandardsComeFromTheArchiveByIdOrName)
{
    const std::string archivePath = Dir.filePath("archive.db").toStdString();
    std::string why;
    {
        auto archive = TArchive::Open(archivePath, why);
        ASSERT_TRUE(archive) << why;
        for (double c : {0.5, 1.0, 2.0, 4.0}) {
            int64_t id = 0;
            TDocCurve curve = CurveOf(Spectrum(QStringLiteral("a%1").arg(c), 0.1 * c));
            ASSERT_TRUE(archive->Add(curve, {}, {}, id, why)) << why;
        }
    }
    TQuantMethodHost host;
    host.ArchiveLocation = [&] { return archivePath; };
    TFrmQuantMethod w(host);
    ASSERT_EQ(WaitFor(w, &TFrmQuantMethod::Added,
                      [&] {
                          // The four curves are entered as ids 1 to 4 in order, so "a2" names id
                          // 3, which row 2 then shows as "#3"; "no-such" matches nothing, so 4
                          // rows are added and the miss is reported in the status.
                          return w.AddArchived({"1", "2", "a2", "4", "no-such"});
                      }),
              4)
        << w.StatusText().toStdString();
    ASSERT_EQ(w.Samples()->rowCount(), 4);
    EXPECT_TRUE(w.Samples()->item(2, 0)->text().startsWith(QStringLiteral("#3")))
        << w.Samples()->item(2, 0)->text().toStdString();
    EXPECT_TRUE(w.StatusText().contains(QStringLiteral("no-such")));
    w.Analytes()->item(0, 3)->setText(QStringLiteral("1500,1540,1440"));
    Concentrations(w, 0, {0.5, 1, 2, 4});
    EXPECT_TRUE(WaitCalibrated(w)) << w.CalibrationText().toStdString();
}

TEST_F(QuantMethodWindow, AChangedMethodMustBeCalibratedAgainAndTheFileKeepsTheCalibration)
{
    TFrmQuantMethod w({});
    CalibratedWindow(w);
    ASSERT_TRUE(w.SaveMethod(Dir.filePath("m.zqm")));
    // Changing a range point drops the calibration: prediction and the calibration report are
    // refused until the method is calibrated again.
    w.Analytes()->item(0, 3)->setText(QStringLiteral("1500,1560,1440"));
    EXPECT_FALSE(w.Calibrated());
    EXPECT_FALSE(w.PredictCurrent());
    EXPECT_FALSE(w.WriteCalibrationReport(Dir.filePath("x.pdf")));

    TFrmQuantMethod again({});
    // The saved file keeps the calibration along with the range text and the four standard
    // concentrations.
    ASSERT_TRUE(again.OpenMethod(Dir.filePath("m.zqm")));
    EXPECT_TRUE(again.Calibrated());
    EXPECT_EQ(again.Analytes()->item(0, 3)->text(), QStringLiteral("1500,1540,1440"));
    EXPECT_EQ(again.Method().Analytes.at(0).Calibration.Concentrations.size(), 4u);
    QString error;
    // A spectrum CSV is refused as a method, and the method that was already loaded stays
    // calibrated.
    EXPECT_FALSE(again.OpenMethod(Spectrum("notamethod", 1), &error));
    EXPECT_TRUE(again.Calibrated()) << "a refused file leaves the method as it was";
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(QuantMethodWindow, RefusesWhatItCannotCalibrateWithItsReason)
{
    TFrmQuantMethod w({});
    w.AddFiles({Spectrum("a", 0.1), Spectrum("b", 0.2)});
    Concentrations(w, 0, {1, 2});
    // A concentration that is not a number stops calibration and names the reason.
    w.Samples()->item(1, 2)->setText(QStringLiteral("两"));
    EXPECT_FALSE(WaitCalibrated(w));
    EXPECT_TRUE(w.CalibrationText().contains(QStringLiteral("浓度不是数")));
    w.Samples()->item(1, 2)->setText(QStringLiteral("2"));
    // A range with only two points is refused, and the text it was given is quoted back.
    w.Analytes()->item(0, 3)->setText(QStringLiteral("1500,1540"));
    EXPECT_FALSE(WaitCalibrated(w));
    EXPECT_TRUE(w.CalibrationText().contains(QStringLiteral("1500,1540")));
    w.Analytes()->item(0, 3)->setText(QStringLiteral("1500,1540,1440"));
    // A missing file added as a third standard is refused by its file name.
    w.AddFiles({Dir.filePath("missing.csv")});
    Concentrations(w, 2, {3});
    EXPECT_FALSE(WaitCalibrated(w));
    EXPECT_TRUE(w.CalibrationText().contains(QStringLiteral("missing.csv")));
    EXPECT_FALSE(w.Calibrated());
}

class QuantMethodMenu : public MainWindowFixture {};

TEST_F(QuantMethodMenu, TheMeasureMenuShowsTheWindowWhichFitsTheScreen)
{
    TForm1Options options;
    options.StartWorker = false;
    OpenWindow(options);
    QAction* item = Action("mnQuantMethod");
    ASSERT_NE(item, nullptr);
    // The menu item shows the window non-modal and within 1024×768; with no curves in the graph,
    // AddGraphCurves adds none.
    item->trigger();
    TFrmQuantMethod* w = Form->QuantMethodWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_LE(w->width(), 1024);
    EXPECT_LE(w->height(), 768);
    EXPECT_EQ(w->AddGraphCurves(), 0);
    w->hide();
}

}  // namespace
