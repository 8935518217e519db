// The main window's commands: menu items, tool buttons and the range panel.

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <mutex>
#include <span>

#include "acquisition/RangeCheck.h"
#include "acquisition/ZQ735Task.h"
#include "document/ScanDate.h"
#include "formats/SpectrumFiles.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "ui/ArchivePresenter.h"
#include "ui/DlgAbout.h"
#include "ui/DlgInputOne.h"
#include "ui/DlgSysSetting.h"
#include "ui/FormCanShu.h"
#include "ui/FormPassWord.h"
#include "ui/MainWindow.h"
#include "ui/Messages.h"
#include "ui/NumericText.h"
#include "ui/PlotWidget.h"
#include "ui/RangeEdits.h"

namespace {

// This is the only filter the open and save dialogs for .ir files offer.
const QString kSpectrumFilter = QStringLiteral("红外光谱文件(*.ir)");

// A spectrum file name from the platform's file dialog; empty when cancelled.
QString AskSpectrumFile(QWidget* parent, bool save, const QString& current = QString())
{
    // The dialog starts in the process's current directory, whatever file is already open.
    QFileDialog dialog(parent, save ? QStringLiteral("存盘") : QStringLiteral("打开"), QDir::currentPath(),
                       kSpectrumFilter);
    dialog.setObjectName(save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
    // The same dialog everywhere (and one that tests can answer).
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("ir"));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The file the curves came from is offered: saving them again is one
        // Enter (and the overwrite question).
        if (!current.isEmpty())
            dialog.selectFile(current);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Cancelling, or accepting with nothing selected, gives an empty string, which every caller
    // here takes as "do nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

}  // namespace

// --- file -------------------------------------------------------------------------------

void TForm1::OnNew()
{
    // With no model nothing happens. If the unsaved-curves question is cancelled, or the save it
    // offers fails, the curves stay.
    if (!FModel || !AskAboutUnsavedCurves())
        return;
    ClearCurves();
}

// Assumes FModel and FPlot exist. Clearing FFileName means the next save dialog offers no file
// name.
void TForm1::ClearCurves()
{
    FFileName.clear();
    FModel->ClearAll();
    ClearUndo();
    SetCursorRead(false);
    FPlot->update();
}

namespace {

// The curve's mutex is held while its info and data are read, so the key is built from one
// consistent state. A negative PointCount is clamped to 0 and gives an empty span.
TCurveKey KeyOfCurve(TSpCurveZQ735& c, const TMeasureParams* p)
{
    std::lock_guard lock(c.Mutex);
    const auto n = static_cast<size_t>(std::max(c.Info.PointCount, 0));
    return CurveKeyOf(c.Identity, c.Info, std::span<const float>(c.GetData(), n), p);
}

}  // namespace

// True as soon as one occupied slot has a key that FSavedCurves has not recorded. An empty graph,
// or a missing graph or model, gives false.
bool TForm1::HasUnsavedCurves() const
{
    if (!FGraph || !FModel)
        return false;
    for (int slot = 0; slot < SlotCount; ++slot)
        if (TSpCurveZQ735* c = FGraph->CurveAt(slot))
            if (!FSavedCurves.Saved(KeyOfCurve(*c, FModel->ParamsOfSlot(slot))))
                return true;
    return false;
}

// Records the keys of all curves now shown in one Mark call. Both FGraph and FModel must exist.
void TForm1::MarkCurvesSaved()
{
    std::vector<TCurveKey> keys;
    for (int slot = 0; slot < SlotCount; ++slot)
        if (TSpCurveZQ735* c = FGraph->CurveAt(slot))
            keys.push_back(KeyOfCurve(*c, FModel->ParamsOfSlot(slot)));
    FSavedCurves.Mark(std::move(keys));
}

// Returns true when the caller may go on: nothing is unsaved, the save succeeded, or the operator
// answered No. Cancel, closing the box, or a cancelled or failed save returns false.
bool TForm1::AskAboutUnsavedCurves()
{
    if (!HasUnsavedCurves())
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("光谱尚未存盘，是否保存？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("UnsavedCurves"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    if (answer == QMessageBox::Yes)
        return SaveCurves();
    // Any answer other than Yes or No, such as Cancel, stops the caller.
    if (answer != QMessageBox::No)
        return false;
    // The operator throws the recovered scan away with the rest.
    if (FRecoveryKept) {
        FModel->DiscardRecovery();
        FRecoveryKept = false;
    }
    return true;
}

void TForm1::OnOpen()
{
    if (!FModel)
        return;
    const QString path = AskSpectrumFile(this, false);
    if (!path.isEmpty())
        OpenSpectrumPath(path);
}

// The model is loaded only on success, but the plot is repainted either way. The return value
// tells OpenOrImportFile whether the open failed.
bool TForm1::OpenSpectrumPath(const QString& path)
{
    // Read as a spectrum file whatever its name: the open dialog offers nothing else.
    TSpectraFile file;
    const TReadStatus status = ReadSpectraPath(path.toStdString(), TFileKind::SpectrumFile, file);
    if (status.Ok()) {
        FModel->LoadCurves(file.View, file.Curves);
        FScanDateTime = file.Date;
    }
    FPlot->update();
    if (!status.Ok()) {
        ShowWarning(this, QStringLiteral("错误"), QString::fromStdString(ReadFailureText(status)));
        return false;
    }
    ClearUndo();
    // The freshly read curves count as saved, so HasUnsavedCurves is false until they change.
    MarkCurvesSaved();
    FFileName = path;
    UpdateTitle();
    // The cursor mode carries over to the curves just read.
    SetCursorRead(FCursorOn);
    ShowRangesInEdits();
    FPlot->update();
    return true;
}

void TForm1::OnSave()
{
    SaveCurves();
}

// Returns false when there is no model or curve, the dialog is cancelled, or SaveSpectrumFile
// returns -1. Only a successful write updates the saved marks, the file name and the archive.
bool TForm1::SaveCurves()
{
    if (!FModel || FGraph->FirstCurve() == nullptr)
        return false;
    const QString path = AskSpectrumFile(this, true, FFileName);
    if (path.isEmpty())
        return false;
    if (FModel->SaveSpectrumFile(path.toStdString(), FScanDateTime) == -1) {
        ShowWarning(this, QStringLiteral("错误"), QStringLiteral("无法存储文件"));
        return false;
    }
    // Saving removed the recovered scan's file: the spectrum is in this one.
    FRecoveryKept = false;
    MarkCurvesSaved();
    FFileName = path;
    UpdateTitle();
    // The archive gets the path, a snapshot of all curves and the scan date, and only after a
    // successful write.
    if (FArchive)
        FArchive->Saved(path.toStdString(), FModel->SnapshotCurves(), FScanDateTime);
    return true;
}

// The dialog starts from the current params and slot 0's params. The chosen params are applied
// unless a conflict question is cancelled.
void TForm1::OnParams()
{
    if (!FModel)
        return;
    TFormCanShu& dialog = *FFormCanShu;
    const TMeasureParams current = FModel->CurrentParams();
    if (dialog.Execute(TFormCanShu::SourceParams(current, FModel->ParamsOfSlot(0)))) {
        const TMeasureParams& chosen = dialog.Params;
        const TMeasureParams* shown = FModel->ParamsOfSlot(FGraph->CurrentIndex());
        // A conflict needs curves in the graph, shown params for the current slot, and either a
        // different Mode or exactly one of the two with ScanMode 2. For example, ScanMode 1
        // against 3 is no conflict, but 1 against 2 is.
        const bool conflict =
            shown != nullptr &&
            (chosen.Mode != shown->Mode || ((chosen.ScanMode == 2) != (shown->ScanMode == 2))) &&
            FGraph->CurveCount > 0;
        bool apply = true;
        if (conflict) {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("参数设置"),
                            QStringLiteral("设置的参数与当前参数不对应，是否确定保存当前曲线？\n"
                                           "是——保存\n否——不保存\n取消——不设置参数"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
            box.setObjectName(QStringLiteral("ParamsConflict"));
            box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
            box.button(QMessageBox::No)->setText(QStringLiteral("否"));
            box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
            const int answer = box.exec();
            if (answer == QMessageBox::Yes) {
                // Params are applied afterwards whatever the save's outcome, including a cancelled
                // save dialog.
                SaveCurves();
            } else if (answer == QMessageBox::No) {
                // "不保存" was the answer already: the curves go without a second question.
                if (FRecoveryKept) {
                    FModel->DiscardRecovery();
                    FRecoveryKept = false;
                }
                ClearCurves();
            } else
                apply = false;
        }
        if (apply) {
            FModel->SetParams(chosen);
            // The task is asked to apply only after the model already holds the chosen params.
            FTask->RequestApply();
            ShowRangesInEdits();
        }
    }
    // The wavelength mode is taken from the dialog even when it was cancelled or the params were
    // not applied.
    FWavelengthMode = dialog.WavelengthMode();
    FGraph->SetWavelengthMode(FWavelengthMode);
    FPlot->update();
}

// --- view ---------------------------------------------------------------------------------

void TForm1::OnCursorRead()
{
    SetCursorRead(!FCursorOn);
}

void TForm1::OnAmplify()
{
    SetZoomMode(!FZoomOn);
}

void TForm1::OnRefresh()
{
    if (!FGraph)
        return;
    // Peak marks and point labels are cleared on every occupied slot. The graph is then told of
    // the change once, for all of them.
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (TSpCurveZQ735* c = FGraph->CurveAt(slot)) {
            c->SetPeakMarks(false, false);
            c->ClearPointLabels();
        }
    }
    FGraph->CurveChanged();
    FPlot->update();
}

void TForm1::OnDrawGrid()
{
    // The item's own toggle has already flipped the check mark.
    if (!FGraph)
        return;
    FGraph->SetShowGrid(mnDrawGrid->isChecked());
    FGraph->CurveChanged();
    FPlot->update();
}

// --- measurement --------------------------------------------------------------------------

void TForm1::OnScan()
{
    if (!FTask)
        return;
    // The spectra get the date of the scan's start, also when it fails.
    FScanDateTime = ScanDateNow();
    FTask->RequestScan(20);
}

void TForm1::OnBackgroundScan()
{
    if (FModel) {
        TakeSampleOut();
        if (FTask)
            FTask->RequestBackgroundScan();
        else
            FModel->ArmBackgroundScan();
    }
    FPlot->update();
}

void TForm1::TakeSampleOut()
{
    // Acts only when the option holds a callable. FSampleOut records that this window moved the
    // sample, so PutSampleBack moves it back only in that case.
    if (Options.SampleInBeam) {
        Options.SampleInBeam(false);
        FSampleOut = true;
    }
}

void TForm1::PutSampleBack()
{
    if (FSampleOut) {
        Options.SampleInBeam(true);
        FSampleOut = false;
    }
}

void TForm1::OnBaselineCorrection()
{
    if (!FModel)
        return;
    // The item has flipped its own check mark: that is the wish. The mark
    // then shows what the model made of it (no usable baseline: off).
    muBKEmd->setChecked(FModel->SetBaselineCorrection(muBKEmd->isChecked()));
}

// --- instrument ---------------------------------------------------------------------------

void TForm1::OnCalibrate()
{
    if (FTask)
        FTask->RequestCalibrate();
}

// The dialog is shown again until a valid wavenumber is entered or it is cancelled. Only an
// accepted value becomes the next default in FLastGoto.
void TForm1::OnGotoWavenumber()
{
    if (!FTask)
        return;
    TDlgInputOne& input = *FDlgInputOne;
    input.SetPrompt(QStringLiteral("输入波数"));
    input.Value = FLastGoto;
    input.Decimals = 3;
    for (;;) {
        if (!input.Execute())
            return;
        if (GotoTargetValid(input.Value)) {
            FLastGoto = input.Value;
            FTask->RequestGoto(input.Value);
            return;
        }
        // The dialog comes back with the rejected value.
        ShowWarning(this, QStringLiteral("输入波数范围不正确"), GotoRangeMessage());
    }
}

void TForm1::OnSysReset()
{
    // The instrument is looked for again; the reset itself is offered when
    // it answers (state handling).
    RequestConnect();
}

void TForm1::OnBuild100()
{
    // Works like the background scan, with the hundred scan requested or armed instead.
    if (FModel) {
        TakeSampleOut();
        if (FTask)
            FTask->RequestHundredScan();
        else
            FModel->ArmHundredScan();
    }
    ShowRangesInEdits();
    FPlot->update();
}

void TForm1::OnSysSettings()
{
    if (!FModel)
        return;
    const TSystemBlock before = FModel->SystemBlock();
    TSysSettings s;
    // Only the low byte of the block's MotorType goes into the settings.
    s.MotorType = static_cast<uint8_t>(before.MotorType & 0xFF);
    s.StrayLightCorr = before.StrayLightCorr;
    s.DebugMode = FDebugMode ? 1 : 0;
    // Returns early when the password or settings dialog is not completed, and then nothing is
    // taken over.
    if (!RunSysSettingsCommand(*FFormPassWord, *FDlgSysSetting, s, this))
        return;
    TakeSettings(s);
    // While busy, the commands are updated for state 4 instead of FInstrumentState.
    UpdateInstrumentCommands(FBusy ? 4 : FInstrumentState);
}

void TForm1::OnAbout()
{
    FDlgAbout->exec();
}

void TForm1::OnStop()
{
    if (FTask)
        FTask->Stop();
}

// --- range panel --------------------------------------------------------------------------

void TForm1::OnApplyRanges()
{
    if (!FModel)
        return;
    // The values come back in v in the order of these edits, and SetRanges gets them in that same
    // order.
    QLineEdit* const edits[4] = {EditWs, EditWe, EditYs, EditYe};
    float v[4];
    // ReadRangeEdits checks the edits against the current params. On failure the ranges stay as
    // they are.
    if (!ReadRangeEdits(this, FModel->CurrentParams(), edits, v))
        return;
    FModel->SetRanges(v[0], v[1], v[2], v[3]);
    // Peaks are marked again after the ranges change.
    RemarkPeaks();
    FPlot->update();
}
