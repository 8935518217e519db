/*
 * Lets the operator pick a spectrum on the graph and enter a band wavenumber and two baseline
 * wavenumbers. SetCurves must run before Execute, because OnOK looks up the chosen entry in the
 * graph it stored. Execute shows the current Places. OnOK writes them back only when the spectrum
 * qualifies and all three numbers pass, so a cancel leaves them untouched.
 */
#include "ui/DlgNDFromSpectrum.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "plot/SpGraph735.h"
#include "quant/NDTable.h"
#include "spectra/SpCurveZQ735.h"
#include "text/GbkText.h"
#include "ui/DialogStyle.h"
#include "ui/Messages.h"
#include "ui/NumericText.h"

namespace {

// A line edit restricted by the shared numeric filter.
QLineEdit* NumberEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    InstallNumericFilter(edit);
    return edit;
}

}  // namespace

TDlgNDFromSpectrum::TDlgNDFromSpectrum(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgNDFromSpectrum"));
    setWindowTitle(QStringLiteral("从谱图取值"));
    cbCurve = new QComboBox(this);
    cbCurve->setObjectName(QStringLiteral("cbCurve"));
    cbCurve->setMinimumContentsLength(16);
    edBand = NumberEdit(this, "edBand");
    edBase1 = NumberEdit(this, "edBase1");
    edBase2 = NumberEdit(this, "edBase2");
    btnOK = MakeButton(this, QStringLiteral("btnOK"), QStringLiteral("确定"), true);
    btnCancel = MakeButton(this, QStringLiteral("btnCancel"), QStringLiteral("取消"));
    connect(btnOK, &QPushButton::clicked, this, &TDlgNDFromSpectrum::OnOK);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("谱图"), cbCurve);
    form->addRow(QStringLiteral("吸收峰波数 (cm-1)"), edBand);
    form->addRow(QStringLiteral("基线起点波数 (cm-1)"), edBase1);
    form->addRow(QStringLiteral("基线终点波数 (cm-1)"), edBase2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

// The list is cleared even for a null graph, so a later OnOK finds no curve.
bool TDlgNDFromSpectrum::SetCurves(TSpGraph735* graph)
{
    FGraph = graph;
    cbCurve->clear();
    if (graph == nullptr)
        return false;
    // Empty slots are skipped. Each entry's data is its graph slot and its text is the one-based
    // slot and the name, so slot 2 shows as "3  " followed by the name.
    for (int slot = 0; slot < TSpGraph735::SlotCount; ++slot) {
        TSpCurveZQ735* c = graph->CurveAt(slot);
        if (c == nullptr)
            continue;
        // Each entry in the colour the curve has on the graph.
        const uint32_t bgr = c->GetColor();
        // The colour is read with red in the low byte, so 0x0000FF gives a red swatch.
        QPixmap swatch(16, 4);
        swatch.fill(QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                           static_cast<int>((bgr >> 16) & 0xFF)));
        const QString name = QString::fromStdString(GbkFieldToUtf8(c->GetInfo().Name));
        cbCurve->addItem(QIcon(swatch), QStringLiteral("%1  %2").arg(slot + 1).arg(name), slot);
        // If no entry matches, the first added entry stays selected, because a combo box selects
        // its first item when filled from empty.
        if (slot == graph->CurrentIndex())
            cbCurve->setCurrentIndex(cbCurve->count() - 1);
    }
    return cbCurve->count() > 0;
}

int TDlgNDFromSpectrum::Slot() const
{
    // The slot comes from the entry's data, not its position, since empty slots are skipped.
    return cbCurve->currentIndex() >= 0 ? cbCurve->currentData().toInt() : -1;
}

bool TDlgNDFromSpectrum::Execute()
{
    // Each place is shown with one decimal.
    edBand->setText(QString::fromStdString(FormatFixed(Places.Band, 1)));
    edBase1->setText(QString::fromStdString(FormatFixed(Places.Base1, 1)));
    edBase2->setText(QString::fromStdString(FormatFixed(Places.Base2, 1)));
    return exec() == QDialog::Accepted;
}

void TDlgNDFromSpectrum::OnOK()
{
    TSpCurveZQ735* curve = FGraph != nullptr && Slot() >= 0 ? FGraph->CurveAt(Slot()) : nullptr;
    std::vector<float> x, y;
    bool absorbance = false;
    // NDCurveSamples decides whether the chosen curve is a %T or Abs spectrum; a missing curve
    // gets the same warning.
    if (curve == nullptr || !NDCurveSamples(*curve, x, y, absorbance)) {
        ShowWarning(this, QStringLiteral("提示"), QStringLiteral("所选谱图不是透过率或吸光度谱图"));
        cbCurve->setFocus();
        return;
    }
    float v[3];
    QLineEdit* edits[3] = {edBand, edBase1, edBase2};
    for (int i = 0; i < 3; ++i) {
        // The first field that fails to convert or lies outside 400 to 4000 gets the warning and
        // the focus, and checking stops there.
        if (!TextToFloat(edits[i]->text(), v[i]) || v[i] < 400.0f || v[i] > 4000.0f) {
            ShowWarning(this, QStringLiteral("提示"), QStringLiteral("波数应在400到4000 cm-1之间"));
            edits[i]->setFocus();
            return;
        }
    }
    // Baseline points closer than 0.5 cm-1 count as equal: 1700 and 1700.3 are refused, while 1700
    // and 1700.5 pass.
    if (std::fabs(v[1] - v[2]) < 0.5f) {
        ShowWarning(this, QStringLiteral("提示"), QStringLiteral("基线的两个波数不能相同"));
        edBase2->setFocus();
        return;
    }
    Places.Band = v[0];
    Places.Base1 = v[1];
    Places.Base2 = v[2];
    accept();
}
