/*
 * Combines the curve chosen in the first picker with a second curve or a constant, using the
 * operator chosen in the list, and writes the result into the first curve. Open binds the model,
 * graph and before-change callback, fills both pickers from the graph and runs the dialog modally.
 * OnOK parses the operand, calls the callback with the first curve's slot, runs
 * ArithmeticWithConstant or ArithmeticWithCurve, and only on success records a history step and
 * accepts. The radio buttons decide which operand counts; OnOperandKind switches the controls and
 * refreshes both pickers' labels. FModel stays null until Open, and OnOK does nothing while it is.
 */
#include "ui/DlgSiZe1.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "acquisition/ApparaZQ735.h"
#include "acquisition/CurveProcessing.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "text/GbkText.h"
#include "ui/CurvePicker.h"
#include "ui/CurveSelector.h"
#include "ui/DialogStyle.h"
#include "ui/Messages.h"
#include "ui/NumericText.h"

TDlgSiZe1::TDlgSiZe1(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgSiZe1"));
    setWindowTitle(QStringLiteral("谱线四则运算"));
    RemoveCloseBox(this);

    FFirst = new TCurvePicker(QStringLiteral("运算一"), "cbCurve1", "1", this);
    FSecond = new TCurvePicker(QStringLiteral("运算二"), "cbCurve2", "2", this);
    rbCurve = new QRadioButton(QStringLiteral("谱线"), this);
    rbCurve->setObjectName(QStringLiteral("rbCurve"));
    rbConst = new QRadioButton(QStringLiteral("常数"), this);
    rbConst->setObjectName(QStringLiteral("rbConst"));
    rbCurve->setChecked(true);
    edConst = new QLineEdit(QStringLiteral("100.0"), this);
    edConst->setObjectName(QStringLiteral("edConst"));
    InstallNumericFilter(edConst);

    auto* opGroup = new QGroupBox(QStringLiteral("运算方式"), this);
    cbArithmetic = new QComboBox(opGroup);
    cbArithmetic->setObjectName(QStringLiteral("cbArithmetic"));
    // The item order is relied on: OnOK casts currentIndex straight to TArithmeticOp, and the
    // names table maps the same indices 0 to 3 to add, sub, mul and div.
    cbArithmetic->addItems({QStringLiteral("相加  +"), QStringLiteral("相减  -"), QStringLiteral("相乘×"),
                            QStringLiteral("相除 ÷")});
    cbArithmetic->setCurrentIndex(0);
    auto* opRow = new QVBoxLayout(opGroup);
    opRow->addWidget(cbArithmetic);

    auto* operand = new QVBoxLayout;
    operand->addWidget(FSecond);
    auto* constRow = new QHBoxLayout;
    constRow->addWidget(rbCurve);
    constRow->addWidget(rbConst);
    constRow->addWidget(edConst);
    operand->addLayout(constRow);

    auto* groups = new QHBoxLayout;
    groups->addWidget(FFirst, 0, Qt::AlignTop);
    groups->addWidget(opGroup, 0, Qt::AlignTop);
    groups->addLayout(operand);

    btnOK = MakeButton(this, QStringLiteral("btnOK"), QStringLiteral("确定"), true);
    btnCancel = MakeButton(this, QStringLiteral("btnCancel"), QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    // Choosing a curve in either picker refreshes the labels of both pickers.
    connect(FFirst, &TCurvePicker::Chosen, this, &TDlgSiZe1::RefreshLabels);
    connect(FSecond, &TCurvePicker::Chosen, this, &TDlgSiZe1::RefreshLabels);
    connect(rbCurve, &QRadioButton::clicked, this, &TDlgSiZe1::OnOperandKind);
    connect(rbConst, &QRadioButton::clicked, this, &TDlgSiZe1::OnOperandKind);
    connect(btnOK, &QPushButton::clicked, this, &TDlgSiZe1::OnOK);
    connect(btnCancel, &QPushButton::clicked, this, &TDlgSiZe1::reject);
    // Run once so the constant edit starts disabled and greyed to match the checked curve button;
    // FModel is still null here, so the pickers get a null model.
    OnOperandKind();
}

bool TDlgSiZe1::Open(TApparaZQ735& model, TSpGraph735& graph, const std::function<void(int)>& beforeChange)
{
    FModel = &model;
    FGraph = &graph;
    FBeforeChange = beforeChange;
    FFirst->Fill(&graph);
    FSecond->Fill(&graph);
    RefreshLabels();
    // With no curve in the first list OK stays disabled and Cancel is the only way out.
    btnOK->setEnabled(FFirst->Count() > 0);
    // Reset before exec so a reused dialog closed without OK reports false.
    OK = false;
    exec();
    // The callback is cleared once the dialog closes, so the dialog keeps none of the caller's
    // captures between showings.
    FBeforeChange = {};
    return OK;
}

void TDlgSiZe1::OnOperandKind()
{
    const bool curve = rbCurve->isChecked();
    FSecond->Combo()->setEnabled(curve);
    edConst->setEnabled(!curve);
    // The edit that does not count is greyed.
    edConst->setStyleSheet(curve ? QStringLiteral("background-color: #C0C0C0;") : QString());
    RefreshLabels();
}

void TDlgSiZe1::RefreshLabels()
{
    FFirst->RefreshLabels(FModel);
    // The flag tells the second picker whether it is the operand in use.
    FSecond->RefreshLabels(FModel, rbCurve->isChecked());
}

void TDlgSiZe1::OnOK()
{
    if (FModel == nullptr)
        return;
    TSpCurveZQ735* first = FFirst->Curve();
    if (first == nullptr)
        return;
    const auto op = static_cast<TArithmeticOp>(cbArithmetic->currentIndex());
    const int slot = FFirst->Slot();
    const char* refused = nullptr;
    // The step in the words of zq735-cli process, for the curve's history.
    static const char* const names[4] = {"add", "sub", "mul", "div"};
    // The clamp keeps the lookup inside the four names; an index of -1 would name "add".
    std::string step = names[std::clamp(static_cast<int>(op), 0, 3)];
    if (rbConst->isChecked()) {
        const QString text = edConst->text();
        // An empty constant does nothing: no message, and the dialog stays open.
        if (text.isEmpty())
            return;
        float k = 0.0f;
        if (!TextToFloat(text, k)) {
            ShowConversionError(this, text);
            return;
        }
        // The callback runs only after the number has parsed, so bad input takes no snapshot; it
        // runs before the operation, even if that operation is then refused.
        if (FBeforeChange)
            FBeforeChange(slot);
        refused = ArithmeticWithConstant(*first, op, k);
        // Example: multiplying by " 2.5 " appends " --const 2.5", giving "mul --const 2.5".
        step += " --const " + text.trimmed().toStdString();
    } else {
        TSpCurveZQ735* second = FSecond->Curve();
        if (second == nullptr)
            return;
        if (FBeforeChange)
            FBeforeChange(slot);
        // Each curve is paired with the measurement parameters of its own slot in the model.
        refused = ArithmeticWithCurve(*first, *FModel->ParamsOfSlot(slot), *second,
                                      *FModel->ParamsOfSlot(FSecond->Slot()), op);
        // The slot is written 1-based: subtracting a curve named "A" in slot 0 gives "sub 1:A".
        step += " " + std::to_string(FSecond->Slot() + 1) + ":" + GbkFieldToUtf8(second->GetInfo().Name);
    }
    // A refusal leaves OK false, adds no history and keeps the dialog open; the before-change
    // callback has already run.
    if (refused != nullptr) {
        ShowInfo(this, QString::fromUtf8(refused));
        return;
    }
    first->AddHistory(step);
    OK = true;
    accept();
}

void TDlgSiZe1::reject()
{
    // Escape and Cancel both end here, so any close without a successful OnOK reports false.
    OK = false;
    QDialog::reject();
}
