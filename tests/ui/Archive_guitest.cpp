// The window and the archive: what is saved or imported goes in by itself,
// the "谱库" menu finds it again, and an archive that cannot be reached is
// reported without stopping the window.

#include <QCheckBox>
#include <QFile>
#include <QTableWidget>

#include "MainWindowFixture.h"
#include "acquisition/ApparaZQ735.h"
#include "archive/Archive.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "ui/ArchiveDialogs.h"
#include "ui/ArchivePresenter.h"
#include "ui/ArchiveRunner.h"

namespace {

// The ZQ735_TEST_DATA macro is pasted in front of the literal, so Data ends in a slash and file
// names are added straight onto it.
const QString Data = QStringLiteral(ZQ735_TEST_DATA "/formats/");

class ArchiveWindow : public MainWindowFixture {
protected:
    // The worker is not started, so these tests only exercise the window and its archive at the
    // given path.
    void Open(const QString& archive)
    {
        TForm1Options options;
        options.StartWorker = false;
        options.ArchiveLocation = archive.toStdString();
        OpenWindow(options);
    }
    // Archiving, searching and identity tests run through the presenter's runner. This waits until
    // the runner is idle and is false if PumpUntil gives up. Each check that reads archive results
    // follows a call to it.
    bool Settle()
    {
        return PumpUntil([&] { return !Form->Archive()->Runner().Busy(); });
    }
    // Opens the archive's location afresh and lists it, apart from the window's own handle. A
    // failed open or list fails the test and returns an empty vector.
    std::vector<TArchiveEntry> Entries()
    {
        std::string error;
        auto a = TArchive::Open(Form->Archive()->Location(), error);
        std::vector<TArchiveEntry> out;
        EXPECT_TRUE(a && a->List({}, out, error)) << error;
        return out;
    }
};

TEST_F(ArchiveWindow, WhatIsSavedOrImportedIsArchivedAndFoundAgain)
{
    Open(Path(QStringLiteral("archive.sqlite")));
    // Opening a spectrum file adds nothing to the archive. Importing the .jdx and then saving both
    // curves does, and the import's entry comes first.
    ASSERT_EQ(Form->OpenOrImportFiles({Data + "polystyrene.ir"}), 0);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Entries().empty()) << "opening a spectrum file archives nothing";
    ASSERT_EQ(Form->OpenOrImportFiles({Data + "absorbance_cr.jdx"}), 0);
    // The save dialog is answered with this path, so the saved file's entry records it as its
    // source.
    TModalScript saving({FileStep(Path(QStringLiteral("both.ir")))});
    Action("mnSave")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return saving.Done(); }));
    ASSERT_TRUE(Settle());
    const std::vector<TArchiveEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Source.File, (Data + "absorbance_cr.jdx").toStdString());
    EXPECT_EQ(entries[1].Source.File, Path(QStringLiteral("both.ir")).toStdString());
    // A SHA-256 digest written as hex has 64 characters.
    EXPECT_EQ(entries[1].Source.Sha256.size(), 64u);
    EXPECT_NE(LabelText("lbArchive").indexOf(QStringLiteral("已存入谱库")), -1)
        << LabelText("lbArchive").toStdString();

    // The polystyrene curve against the archive: itself first, at 100.
    Form->Graph()->SetCurrent(0);
    Action("mnLibrarySearch")->trigger();
    ASSERT_TRUE(Settle());
    // The search dialog belongs to the presenter. In its hit table, column 1 holds the score and
    // column 3 the entry's id, so the best hit must be the saved polystyrene curve.
    TDlgLibrarySearch* search = Form->Archive()->SearchDialog();
    ASSERT_NE(search, nullptr);
    ASSERT_GE(search->tbHits->rowCount(), 1);
    EXPECT_EQ(search->tbHits->item(0, 1)->text(), QStringLiteral("100.00"));
    EXPECT_EQ(search->tbHits->item(0, 3)->text(), QString::number(entries[1].Id));
    EXPECT_NE(search->lbNote->text().indexOf(QStringLiteral("相关系数")), -1);
    // Overlaying the selected hit puts exactly one more curve on the graph.
    const int before = Form->Graph()->CurveCount;
    search->OverlaySelected();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Form->Graph()->CurveCount, before + 1);

    Action("mnIdentityTest")->trigger();
    TDlgIdentityTest* identity = Form->Archive()->IdentityDialog();
    // The reference is picked by entry id. Against the saved copy of the current curve the test
    // passes; against entries[2] it does not.
    identity->edReference->setText(QString::number(entries[1].Id));
    identity->Test();
    ASSERT_TRUE(Settle());
    EXPECT_NE(identity->lbResult->text().indexOf(QStringLiteral("相关系数")), -1);
    EXPECT_NE(identity->lbResult->text().indexOf(QStringLiteral("编号 %1").arg(entries[1].Id)), -1);
    EXPECT_TRUE(identity->lbResult->text().startsWith(QStringLiteral("通过")))
        << identity->lbResult->text().toStdString();
    // The printed report of the tested curve carries the result.
    const std::string verdict = Form->Graph()->CurrentCurve()->CurrentVerdict();
    EXPECT_NE(verdict.find("一致性检验通过"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("编号 " + std::to_string(entries[1].Id)), std::string::npos) << verdict;
    identity->edReference->setText(QString::number(entries[2].Id));
    identity->Test();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(identity->lbResult->text().startsWith(QStringLiteral("不通过")))
        << identity->lbResult->text().toStdString();

    // Turned off in the settings: an import stays out of the archive.
    TModalScript settings({OnModal<TDlgArchiveSettings>([](TDlgArchiveSettings* d) {
        // Auto-archiving is switched off and confirmed. The settings are stored, so
        // ReadArchiveSettings on the fixture's directory reads them back below.
        d->cbAuto->setChecked(false);
        d->btnOK->click();
    })});
    Action("mnArchiveSettings")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return settings.Done(); }));
    ASSERT_EQ(Form->OpenOrImportFiles({Data + "absorbance_cr.jdx"}), 0);
    ASSERT_TRUE(Settle());
    // The count stays at the three entries from before the settings change.
    EXPECT_EQ(Entries().size(), 3u);
    EXPECT_FALSE(ReadArchiveSettings(Dir.path().toStdString()).AutoArchive);
}

TEST_F(ArchiveWindow, AnArchiveThatCannotBeOpenedIsReportedAndTheWindowGoesOn)
{
    // 4096 'x' bytes are not an SQLite database, so opening this file as an archive fails.
    const QString bad = Path(QStringLiteral("not-an-archive.sqlite"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    Open(bad);
    // The import still succeeds and shows its curve; only the archiving label reports the failure.
    ASSERT_EQ(Form->OpenOrImportFiles({Data + "absorbance_cr.jdx"}), 0);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(LabelText("lbArchive").startsWith(QStringLiteral("未能存入谱库")))
        << LabelText("lbArchive").toStdString();
    EXPECT_EQ(Form->Graph()->CurveCount, 1);
    Action("mnLibrarySearch")->trigger();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Form->Archive()->SearchDialog()->lbNote->text().startsWith(QStringLiteral("无法检索")));
    // The unusable file keeps its size, so the window neither rewrites nor truncates it.
    EXPECT_EQ(QFile(bad).size(), 4096);
}

}  // namespace
