/*
 * Fills the current-curve panel from whatever graph FGraph returns at the time of each call; a
 * null graph only empties the panel or makes a call do nothing. Rebuild walks the graph's curves
 * with its FirstCurve/NextCurve cursor and records each curve's slot in FEntrySlots. Select,
 * SlotOf, SelectedSlot and EntryColor map entries back to slots through that vector, so they
 * reflect the last Rebuild.
 */
#include "ui/CurveListPresenter.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "document/MeasureParams.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "surface/SpImage.h"
#include "text/GbkText.h"

void ShowRecordTexts(const TMeasureParams& p, QLabel* mode, QLabel* speed, QLabel* slit, QLabel* response)
{
    mode->setText(QString::fromUtf8(ModeText(p)));
    speed->setText(QString::fromUtf8(SpeedText(p)));
    slit->setText(QString::fromUtf8(SlitText(p)));
    response->setText(QString::fromUtf8(ResponseText(p)));
}

TCurveListPresenter::TCurveListPresenter(const TCurvePanelWidgets& widgets, TGraphOf graph, TParamsOf params)
    : FWidgets(widgets), FGraph(std::move(graph)), FParams(std::move(params))
{
}

void TCurveListPresenter::Rebuild()
{
    QComboBox* list = FWidgets.List;
    // Rebuilding is no choice of the operator's.
    const QSignalBlocker quiet(list);
    list->clear();
    FEntrySlots.clear();
    // Without a graph the list is only cleared and left empty.
    if (TSpGraph735* graph = FGraph()) {
        for (TSpCurveZQ735* c = graph->FirstCurve(); c != nullptr; c = graph->NextCurve()) {
            // An entry's text is its own position, not its slot: for slots 0, 2 and 5 the texts
            // are "0", "1" and "2", and FEntrySlots holds {0, 2, 5}.
            list->addItem(QString::number(static_cast<int>(FEntrySlots.size())));
            FEntrySlots.push_back(graph->IndexOfCurve(c));
        }
        int selected = -1;
        if (graph->CurrentCurve() != nullptr) {
            for (int e = 0; e < static_cast<int>(FEntrySlots.size()); ++e) {
                if (FEntrySlots[static_cast<size_t>(e)] == graph->CurrentIndex()) {
                    selected = e;
                    break;
                }
            }
        }
        // Stays -1, leaving no entry selected, when the graph has no current curve or its slot is
        // not among the entries.
        list->setCurrentIndex(selected);
    }
    list->update();
}

void TCurveListPresenter::ShowCurrent()
{
    TSpGraph735* graph = FGraph();
    const int slot = graph != nullptr ? graph->CurrentIndex() : -1;
    TSpCurveZQ735* curve = graph != nullptr ? graph->CurrentCurve() : nullptr;
    // The record is looked up by the graph's current slot; the controls are enabled only when both
    // the curve and its record exist.
    const TMeasureParams* p = graph != nullptr ? FParams(slot) : nullptr;
    const TCurvePanelWidgets& w = FWidgets;
    QWidget* const controls[] = {w.NameEdit, w.Name, w.Mode, w.Speed, w.Slit, w.Response};
    if (curve != nullptr && p != nullptr) {
        for (QWidget* c : controls)
            c->setEnabled(true);
        const TCurveInfo info = curve->GetInfo();
        // The curve's name is stored as GBK and converted to UTF-8 before it is shown.
        const QString name = QString::fromStdString(GbkFieldToUtf8(info.Name));
        w.Name->setText(name);
        w.NameEdit->setText(name);
        ShowRecordTexts(*p, w.Mode, w.Speed, w.Slit, w.Response);
    } else {
        const QString empty = QStringLiteral("(空)");
        w.NameEdit->setText(empty);
        for (QLabel* l : {w.Mode, w.Speed, w.Slit, w.Response})
            l->setText(empty);
        for (QWidget* c : controls)
            c->setEnabled(false);
    }
}

bool TCurveListPresenter::Select(int entry)
{
    TSpGraph735* graph = FGraph();
    if (graph == nullptr || entry < 0)
        return false;
    graph->SetCurrent(SlotOf(entry));
    return true;
}

int TCurveListPresenter::SlotOf(int entry) const
{
    // Any entry outside the list, including -1 from an empty combo box, maps to slot -1.
    return entry >= 0 && entry < static_cast<int>(FEntrySlots.size())
               ? FEntrySlots[static_cast<size_t>(entry)]
               : -1;
}

int TCurveListPresenter::SelectedSlot() const
{
    return SlotOf(FWidgets.List->currentIndex());
}

std::optional<QColor> TCurveListPresenter::EntryColor(int entry) const
{
    TSpGraph735* graph = FGraph();
    const int slot = SlotOf(entry);
    // A slot that no longer holds a curve gives no colour.
    TSpCurveZQ735* c = graph != nullptr && slot >= 0 ? graph->CurveAt(slot) : nullptr;
    if (c == nullptr)
        return std::nullopt;
    return SpColor(c->GetColor());
}
