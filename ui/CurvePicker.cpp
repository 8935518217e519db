/*
 * Shows up to Slots occupied curves of a graph as numbered entries in a colour-marked selector,
 * with five labels describing the chosen curve's measurement. Fill maps each entry to a graph slot
 * in FSlot and keeps that curve's colour in FColor. Slot, Curve and RefreshLabels all read the
 * current entry through that map, so they reflect the graph as of the last Fill. A choice made by
 * the user drops keyboard focus and emits Chosen.
 */
#include "ui/CurvePicker.h"

#include <QGridLayout>
#include <QLabel>

#include "acquisition/ApparaZQ735.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "text/GbkText.h"
#include "ui/CurveSelector.h"

namespace {

// Unpacks a colour stored with red in the low byte and blue in bits 16 to 23; 0x00FF0000 gives red
// 0, green 0, blue 255.
QColor ColorOf(uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace

TCurvePicker::TCurvePicker(const QString& title, const char* comboName, const char* suffix, QWidget* parent)
    : QGroupBox(title, parent)
{
    // Every entry starts unmapped, so the selector's colour callback returns no colour until Fill
    // maps it.
    FSlot.fill(-1);
    FColor.fill(0x00FF0000u);
    FCombo = new TCurveSelector(
        [this](int entry) -> std::optional<QColor> {
            // An entry that is out of range, or has no mapped slot, gets no colour.
            if (entry < 0 || entry >= Slots || FSlot[static_cast<size_t>(entry)] < 0)
                return std::nullopt;
            return ColorOf(FColor[static_cast<size_t>(entry)]);
        },
        this);
    FCombo->setObjectName(QString::fromLatin1(comboName));
    FCombo->setMinimumWidth(120);
    auto* grid = new QGridLayout(this);
    grid->addWidget(FCombo, 0, 0, 1, 2);
    const char* captions[5] = {"名称", "模式", "速度", "狭缝", "响应"};
    const char* names[5] = {"lbCurveName", "lbCurMMode", "lbCurScanSpeed", "lbCurSlit", "lbCurRTime"};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), i + 1, 0);
        auto* label = new QLabel(QStringLiteral("(空)"), this);
        // Each object name is the base name followed by the given suffix, e.g. "lbCurveName" plus
        // the suffix.
        label->setObjectName(QString::fromLatin1(names[i]) + QString::fromLatin1(suffix));
        label->setMinimumWidth(100);
        grid->addWidget(label, i + 1, 1);
        FLabels[static_cast<size_t>(i)] = label;
    }
    // activated fires only for choices made by the user, so the index changes made in Fill never
    // emit Chosen.
    connect(FCombo, &QComboBox::activated, this, [this] {
        // The keys leave the list once a curve is chosen.
        if (QWidget* f = window()->focusWidget())
            f->clearFocus();
        emit Chosen();
    });
}

void TCurvePicker::Fill(TSpGraph735* graph)
{
    FGraph = graph;
    FSlot.fill(-1);
    FColor.fill(0x00FF0000u);
    // Signals stay blocked while the list is cleared and refilled.
    const QSignalBlocker quiet(FCombo);
    FCombo->clear();
    int n = 0;
    if (graph != nullptr) {
        // Entries are numbered consecutively over occupied slots only: with curves in slots 0, 3
        // and 5, entries 0, 1 and 2 map to those slots. Curves after the Slots-th one are left
        // out.
        for (int slot = 0; slot < TSpGraph735::SlotCount && n < Slots; ++slot) {
            if (TSpCurveZQ735* c = graph->CurveAt(slot)) {
                FSlot[static_cast<size_t>(n)] = slot;
                FColor[static_cast<size_t>(n)] = c->GetColor();
                FCombo->addItem(QString::number(n));
                ++n;
            }
        }
    }
    // The first entry is selected when any exists, otherwise none.
    FCombo->setCurrentIndex(n > 0 ? 0 : -1);
    FCombo->update();
}

int TCurvePicker::Slot() const
{
    const int entry = FCombo->currentIndex();
    // An entry index outside the map yields -1.
    return entry >= 0 && entry < Slots ? FSlot[static_cast<size_t>(entry)] : -1;
}

int TCurvePicker::Count() const
{
    return FCombo->count();
}

TSpCurveZQ735* TCurvePicker::Curve() const
{
    return FGraph != nullptr ? FGraph->CurveAt(Slot()) : nullptr;
}

void TCurvePicker::RefreshLabels(TApparaZQ735* model, bool active)
{
    const int slot = Slot();
    TSpCurveZQ735* c = active ? Curve() : nullptr;
    // The labels are filled only when the picker is active, a curve sits in the slot, a model is
    // given and the model has parameters for that slot; otherwise every label reads "(空)" and is
    // disabled.
    const TMeasureParams* p = c != nullptr && model != nullptr ? model->ParamsOfSlot(slot) : nullptr;
    if (p == nullptr) {
        for (QLabel* l : FLabels) {
            l->setText(QStringLiteral("(空)"));
            l->setEnabled(false);
        }
        return;
    }
    // The name is converted from a GBK field; the other four texts come from the measurement
    // parameters, in caption order.
    const QString texts[5] = {QString::fromStdString(GbkFieldToUtf8(c->GetInfo().Name)),
                              QString::fromUtf8(ModeText(*p)), QString::fromUtf8(SpeedText(*p)),
                              QString::fromUtf8(SlitText(*p)), QString::fromUtf8(ResponseText(*p))};
    for (size_t i = 0; i < FLabels.size(); ++i) {
        FLabels[i]->setText(texts[i]);
        FLabels[i]->setEnabled(true);
    }
}
