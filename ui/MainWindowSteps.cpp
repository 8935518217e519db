// The main window's "高级处理" menu: baseline correction, Savitzky-Golay,
// normalisation, offset, resampling, scaled subtraction, averaging, trimming,
// Kubelka-Munk and ATR correction on the current curve, each kept for "撤销"
// and in the curve's processing history; and that history shown. While a
// step's dialog is open, what it would do is drawn over the graph; a
// baseline's dialog stays beside the graph so its points can be picked there.

#include <QMenuBar>
#include <mutex>
#include <utility>

#include "acquisition/ApparaZQ735.h"
#include "acquisition/GraphCurveStore.h"
#include "document/ProcessingSteps.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "text/GbkText.h"
#include "ui/DlgProcessStep.h"
#include "ui/MainWindow.h"
#include "ui/Messages.h"
#include "ui/PlotWidget.h"
#include "ui/StepPreview.h"

void TForm1::CreateStepsMenu(QMenuBar* bar)
{
    using K = TProcessStep::TKind;
    QMenu* steps = bar->addMenu(QStringLiteral("高级处理"));
    steps->menuAction()->setObjectName(QStringLiteral("mnSteps"));
    const auto item = [&](const char* name, const QString& caption, K kind) {
        QAction* a = MenuItem(steps, name, caption);
        connect(a, &QAction::triggered, this, [this, kind] { OnProcessStep(static_cast<int>(kind)); });
        return a;
    };
    mnBaselineCorrect = item("mnBaselineCorrect", QStringLiteral("基线校正..."), K::BaselineRubber);
    mnSavitzkyGolay = item("mnSavitzkyGolay", QStringLiteral("S-G 平滑与求导..."), K::SavitzkyGolay);
    mnNormalize = item("mnNormalize", QStringLiteral("归一化..."), K::Normalize);
    mnOffset = item("mnOffset", QStringLiteral("平移..."), K::Offset);
    mnResample = item("mnResample", QStringLiteral("重新采样..."), K::Resample);
    mnScaledSubtract = item("mnScaledSubtract", QStringLiteral("比例扣除..."), K::Subtract);
    mnAverage = item("mnAverage", QStringLiteral("平均..."), K::Average);
    mnTrim = item("mnTrim", QStringLiteral("截取..."), K::Trim);
    mnKubelkaMunk = item("mnKubelkaMunk", QStringLiteral("Kubelka-Munk 变换..."), K::KubelkaMunk);
    mnAtrCorrect = item("mnAtrCorrect", QStringLiteral("ATR 校正..."), K::Atr);
    steps->addSeparator();
    mnHistory = MenuItem(steps, "mnHistory", QStringLiteral("处理记录"), &TForm1::OnShowHistory);
}

void TForm1::OnProcessStep(int kind)
{
    using K = TProcessStep::TKind;
    if (!FModel || !FGraph || FBusy)
        return;
    const int slot = FGraph->CurrentIndex();
    if (slot < 0 || FGraph->CurrentCurve() == nullptr) {
        ShowInfo(this, QStringLiteral("请先选择一条谱线"));
        return;
    }
    TDlgProcessStep::TChoices others;
    for (int i = 0; i < TSpGraph735::SlotCount; ++i)
        if (TSpCurveZQ735* c = FGraph->CurveAt(i); c != nullptr && i != slot)
            others.emplace_back(i, QStringLiteral("%1: %2").arg(i + 1).arg(
                                       QString::fromStdString(GbkFieldToUtf8(c->GetInfo().Name))));
    if (FDlgProcessStep == nullptr) {
        FDlgProcessStep = new TDlgProcessStep(this);
        FStepPreview = new TStepPreview(
            *FDlgProcessStep, [this] { return FGraph.get(); }, *FPlot,
            [this](int s) {
                return FModel != nullptr ? FModel->SnapshotCurves(s) : std::vector<TDocCurve>{};
            },
            this);
        // A baseline dialog ends while the window goes on.
        connect(FDlgProcessStep, &QDialog::finished, this, [this](int result) {
            const int open = std::exchange(FStepSlot, -1);
            if (open < 0)
                return;
            FStepPreview->Stop();
            if (result != QDialog::Accepted)
                return;
            // Another curve may have come into the slot meanwhile (a file
            // opened, the curve deleted): the points were picked on this one.
            const TSpCurveZQ735* c = FGraph ? FGraph->CurveAt(open) : nullptr;
            if (c == nullptr || c->Identity != FStepCurve) {
                ShowInfo(this, QStringLiteral("选点的谱线已不在，未作处理"));
                return;
            }
            ApplyDialogStep(open);
        });
    }
    // One step at a time: a baseline dialog still open is given up.
    if (FDlgProcessStep->isVisible())
        FDlgProcessStep->reject();
    const auto step = static_cast<K>(kind);
    if (step == K::BaselineRubber || step == K::BaselinePoints) {
        // Left open so that its points can be picked on the graph.
        FStepSlot = slot;
        FStepCurve = FGraph->CurveAt(slot)->Identity;
        FStepPreview->Start(slot, true);
        FDlgProcessStep->Open(step, others);
        return;
    }
    FStepPreview->Start(slot, false);
    const bool accepted = FDlgProcessStep->Execute(step, others);
    FStepPreview->Stop();
    if (accepted)
        ApplyDialogStep(slot);
}

void TForm1::ApplyDialogStep(int slot)
{
    if (!FModel || !FGraph)
        return;
    if (FBusy || FGraph->CurveAt(slot) == nullptr) {
        ShowInfo(this, QStringLiteral("谱线已不在或仪器正忙，未作处理"));
        return;
    }
    // The other curves as they are now, copied: the step reads them only.
    std::vector<TDocCurve> copies;
    for (int s : FDlgProcessStep->OperandSlots) {
        std::vector<TDocCurve> c = FModel->SnapshotCurves(s);
        if (c.empty()) {
            ShowInfo(this, QStringLiteral("参与运算的谱线已不在，未作处理"));
            return;
        }
        copies.push_back(std::move(c.front()));
    }
    std::vector<const TDocCurve*> operands;
    for (const TDocCurve& c : copies)
        operands.push_back(&c);
    TProcessingUndo& undo = UndoStack();
    const std::string refused =
        ApplyProcessStepToSlot(*FUndoStore, undo, slot, FDlgProcessStep->Step, operands);
    UpdateUndoItem();
    if (!refused.empty()) {
        ShowInfo(this, QString::fromStdString(refused));
        return;
    }
    FGraph->SetCurrent(slot);
    FGraph->CurveChanged();
    RebuildCurveList();
    FPlot->update();
}

void TForm1::OnShowHistory()
{
    TSpCurveZQ735* c = FGraph ? FGraph->CurrentCurve() : nullptr;
    if (c == nullptr)
        return;
    std::vector<std::string> history;
    {
        std::lock_guard lock(c->Mutex);
        history = c->History;
    }
    QString text =
        QStringLiteral("谱线“%1”的处理记录：").arg(QString::fromStdString(GbkFieldToUtf8(c->GetInfo().Name)));
    if (history.empty())
        text += QStringLiteral("\n（未经处理）");
    for (size_t i = 0; i < history.size(); ++i)
        text += QStringLiteral("\n%1. %2").arg(i + 1).arg(QString::fromStdString(history[i]));
    ShowInfo(this, text);
}
