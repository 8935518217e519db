/*
 * Builds the form for one processing step, turns its fields into words and parses those words with
 * ParseProcessStep into a TProcessStep. Prepare stores the other curves and rebuilds FFields for
 * the kind; Words reads the fields by object name, so both Words and CurrentStep depend on Build
 * having made the fields of FKind. Every field change emits Changed, so a caller can use
 * CurrentStep to preview the step. accept stores Step and OperandSlots only when parsing and the
 * operand lookup succeed, and otherwise shows the reason in red. Execute runs the form modally;
 * Open leaves it modeless.
 */
#include "ui/DlgProcessStep.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

using K = TProcessStep::TKind;

// Both baseline kinds share one title; the combo in the form tells them apart.
QString Caption(K kind)
{
    switch (kind) {
        case K::BaselineRubber:
        case K::BaselinePoints:
            return QStringLiteral("基线校正");
        case K::SavitzkyGolay:
            return QStringLiteral("S-G 平滑与求导");
        case K::Normalize:
            return QStringLiteral("归一化");
        case K::Offset:
            return QStringLiteral("平移");
        case K::Resample:
            return QStringLiteral("重新采样");
        case K::Subtract:
            return QStringLiteral("比例扣除");
        case K::Average:
            return QStringLiteral("平均");
        case K::Trim:
            return QStringLiteral("截取");
        case K::KubelkaMunk:
            return QStringLiteral("Kubelka-Munk 变换");
        case K::Atr:
            return QStringLiteral("ATR 校正");
    }
    return {};
}

// Trimmed UTF-8 text, used both for the words and for matching operand names.
std::string S(const QString& s)
{
    return s.trimmed().toStdString();
}

}  // namespace

TDlgProcessStep::TDlgProcessStep(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgProcessStep"));
    auto* layout = new QVBoxLayout(this);
    // Holds the per-step fields, which Build empties and refills; the error label and the buttons
    // stay.
    FFields = new QWidget(this);
    layout->addWidget(FFields);
    FError = new QLabel(this);
    FError->setObjectName(QStringLiteral("lbStepError"));
    FError->setWordWrap(true);
    FError->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(FError);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnStepOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnStepCancel"));
    // accept is overridden, so "确定" validates before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Edit, Spin and Combo each add a row to FForm and announce changes, so Build must create FForm
// before calling them.
QLineEdit* TDlgProcessStep::Edit(const char* name, const QString& label, const QString& text)
{
    auto* e = new QLineEdit(text, FFields);
    e->setObjectName(QString::fromLatin1(name));
    connect(e, &QLineEdit::textChanged, this, &TDlgProcessStep::Changed);
    FForm->addRow(label, e);
    return e;
}

QSpinBox* TDlgProcessStep::Spin(const char* name, const QString& label, int lo, int hi, int value, int step)
{
    auto* s = new QSpinBox(FFields);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setSingleStep(step);
    s->setValue(value);
    connect(s, &QSpinBox::valueChanged, this, &TDlgProcessStep::Changed);
    FForm->addRow(label, s);
    return s;
}

QComboBox* TDlgProcessStep::Combo(const char* name, const QString& label, const QStringList& items)
{
    auto* c = new QComboBox(FFields);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    connect(c, &QComboBox::currentIndexChanged, this, &TDlgProcessStep::Changed);
    FForm->addRow(label, c);
    return c;
}

void TDlgProcessStep::Build(K kind)
{
    // The fields of the last use go; the ones of this step are made anew.
    for (QWidget* w : FFields->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    // The old form goes after its widgets, so a new layout can be installed on FFields.
    delete FFields->layout();
    FForm = new QFormLayout(FFields);
    FKind = kind;
    setWindowTitle(Caption(kind));
    // The texts of the other curves, in FOthers order, so an index into a list or combo built from
    // them is also an index into FOthers.
    QStringList others;
    for (const auto& [slot, text] : FOthers)
        others << text;
    switch (kind) {
        case K::BaselineRubber:
        case K::BaselinePoints:
            // Words maps entries 0, 1 and 2 to a rubber band, points, and points with a degree;
            // both baseline kinds open on the first entry.
            Combo(
                "cbBaselineKind", QStringLiteral("基线"),
                {QStringLiteral("橡皮筋（自动）"), QStringLiteral("选点连线"), QStringLiteral("选点多项式")});
            Edit("edBaselinePoints", QStringLiteral("基线点（波数，逗号分隔）"), QString());
            Spin("seBaselineDegree", QStringLiteral("多项式次数"), 1, 5, 2);
            FForm->addRow(new QLabel(
                QStringLiteral("在谱图上单击添加基线点，拖动移动，右击删除；虚线为将扣除的基线。"), FFields));
            break;
        case K::SavitzkyGolay:
            // The window starts at 9 and steps by 2 between 5 and 25.
            Spin("seSgWindow", QStringLiteral("窗口点数（奇数）"), 5, 25, 9, 2);
            Spin("seSgOrder", QStringLiteral("多项式阶数"), 2, 4, 2);
            Spin("seSgDeriv", QStringLiteral("导数阶数（0 为平滑）"), 0, 4, 0);
            break;
        case K::Normalize:
            Combo("cbNormalize", QStringLiteral("方式"),
                  {QStringLiteral("最大峰为 1"), QStringLiteral("指定谱带为 1"), QStringLiteral("单位面积"),
                   QStringLiteral("单位矢量")});
            Edit("edNormBand", QStringLiteral("谱带（cm-1）"), QStringLiteral("1600"));
            break;
        case K::Offset:
            Edit("edOffset", QStringLiteral("平移量"), QStringLiteral("0"));
            break;
        case K::Resample:
            // Because of the extra first entry, combo index k names FOthers[k - 1].
            Combo("cbResampleTo", QStringLiteral("采样到"), QStringList{QStringLiteral("等间隔")} + others);
            Edit("edResampleStep", QStringLiteral("间隔（cm-1）"), QStringLiteral("1"));
            break;
        case K::Subtract: {
            Combo("cbSubtractRef", QStringLiteral("参比谱线"), others);
            QLineEdit* factor = Edit("edFactor", QStringLiteral("系数"), QStringLiteral("1"));
            // The slider moves the factor by thousandths from 0 to 3; a
            // factor typed beyond that still counts, the slider stops at its end.
            auto* slider = new QSlider(Qt::Horizontal, FFields);
            slider->setObjectName(QStringLiteral("slFactor"));
            slider->setRange(0, 3000);
            slider->setValue(1000);
            FForm->addRow(QString(), slider);
            // The slider writes the factor only when the text does not already round to the
            // slider's value, so typed text like "1.0" is not rewritten as "1.000"; moving the
            // slider to 1234 writes "1.234".
            connect(slider, &QSlider::valueChanged, factor, [factor](int v) {
                if (std::lround(factor->text().trimmed().toDouble() * 1000.0) != v)
                    factor->setText(QString::number(v / 1000.0, 'f', 3));
            });
            // Typed text moves the slider with its signals blocked, so the text is never
            // rewritten: "1.25" puts the slider at 1250, "5" pins it at 3000, and "abc" leaves it
            // where it is.
            connect(factor, &QLineEdit::textChanged, slider, [slider](const QString& t) {
                bool ok = false;
                const double f = t.trimmed().toDouble(&ok);
                if (ok) {
                    const QSignalBlocker quiet(slider);
                    slider->setValue(static_cast<int>(std::lround(std::clamp(f, 0.0, 3.0) * 1000.0)));
                }
            });
            auto* automatic = new QCheckBox(QStringLiteral("按区间最小二乘自动求系数"), FFields);
            automatic->setObjectName(QStringLiteral("chkAutoFactor"));
            // Turning the automatic factor on disables the manual controls, and the change is
            // announced because the toggle alters the words.
            connect(automatic, &QCheckBox::toggled, this, [this, factor, slider](bool on) {
                factor->setEnabled(!on);
                slider->setEnabled(!on);
                emit Changed();
            });
            FForm->addRow(QString(), automatic);
            Edit("edAutoFrom", QStringLiteral("区间起（cm-1）"), QStringLiteral("1700"));
            Edit("edAutoTo", QStringLiteral("区间止（cm-1）"), QStringLiteral("1500"));
            break;
        }
        case K::Average: {
            auto* list = new QListWidget(FFields);
            list->setObjectName(QStringLiteral("lwAverage"));
            // Items follow FOthers order and start unchecked.
            for (const QString& t : others) {
                auto* item = new QListWidgetItem(t, list);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
            connect(list, &QListWidget::itemChanged, this, &TDlgProcessStep::Changed);
            FForm->addRow(QStringLiteral("与当前谱线平均"), list);
            break;
        }
        case K::Trim:
            Edit("edTrimFrom", QStringLiteral("起（cm-1）"), QStringLiteral("4000"));
            Edit("edTrimTo", QStringLiteral("止（cm-1）"), QStringLiteral("400"));
            break;
        case K::KubelkaMunk:
            FForm->addRow(
                new QLabel(QStringLiteral("将反射率（%T 方式）谱线变换为 Kubelka-Munk 函数。"), FFields));
            break;
        case K::Atr:
            Edit("edAtrCrystal", QStringLiteral("晶体折射率"), QStringLiteral("2.4"));
            Edit("edAtrSample", QStringLiteral("样品折射率"), QStringLiteral("1.5"));
            Edit("edAtrAngle", QStringLiteral("入射角（度）"), QStringLiteral("45"));
            Edit("edAtrAt", QStringLiteral("参考波数（cm-1）"), QStringLiteral("1000"));
            break;
    }
}

std::vector<std::string> TDlgProcessStep::Words() const
{
    // findChild is expected to find the named field, which holds only after Build ran for FKind.
    const auto edit = [&](const char* name) { return S(FFields->findChild<QLineEdit*>(name)->text()); };
    const auto spin = [&](const char* name) {
        return std::to_string(FFields->findChild<QSpinBox*>(name)->value());
    };
    const auto combo = [&](const char* name) { return FFields->findChild<QComboBox*>(name)->currentIndex(); };
    // An index outside FOthers, such as -1 from an empty combo, becomes the word "?".
    const auto other = [&](int index) {
        return index >= 0 && static_cast<size_t>(index) < FOthers.size()
                   ? S(FOthers[static_cast<size_t>(index)].second)
                   : std::string("?");
    };
    switch (FKind) {
        case K::BaselineRubber:
        case K::BaselinePoints: {
            const int how = combo("cbBaselineKind");
            // Index 0 gives the rubber band without points; index 2 adds the degree flag to the
            // points form.
            if (how == 0)
                return {"baseline", "rubber"};
            std::vector<std::string> w = {"baseline", "points", edit("edBaselinePoints")};
            if (how == 2)
                w.insert(w.end(), {"--degree", spin("seBaselineDegree")});
            return w;
        }
        case K::SavitzkyGolay:
            return {"sg", spin("seSgWindow"), spin("seSgOrder"), spin("seSgDeriv")};
        case K::Normalize: {
            static const char* const how[] = {"max", "band", "area", "vector"};
            // The index is clamped into the four-name table; only the band form carries a value.
            const int k = std::clamp(combo("cbNormalize"), 0, 3);
            if (k == 1)
                return {"normalize", "band", edit("edNormBand")};
            return {"normalize", how[k]};
        }
        case K::Offset:
            return {"offset", edit("edOffset")};
        case K::Resample: {
            const int k = combo("cbResampleTo");
            // Index 0 or -1 resamples at the typed step; a higher index names another curve, e.g.
            // entry 2 names FOthers[1].
            return {"resample", k <= 0 ? edit("edResampleStep") : other(k - 1)};
        }
        case K::Subtract: {
            const std::string ref = other(combo("cbSubtractRef"));
            if (FFields->findChild<QCheckBox*>("chkAutoFactor")->isChecked())
                return {"subtract", ref, "--auto", edit("edAutoFrom") + "-" + edit("edAutoTo")};
            return {"subtract", ref, "--factor", edit("edFactor")};
        }
        case K::Average: {
            std::vector<std::string> w = {"average"};
            const auto* list = FFields->findChild<QListWidget*>("lwAverage");
            // Checked items are added in list order, each as an operand name.
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->checkState() == Qt::Checked)
                    w.push_back(other(i));
            return w;
        }
        case K::Trim:
            // The range uses the same from-to form, e.g. "4000-400".
            return {"trim", edit("edTrimFrom") + "-" + edit("edTrimTo")};
        case K::KubelkaMunk:
            return {"km"};
        case K::Atr:
            return {"atr",
                    "--crystal",
                    edit("edAtrCrystal"),
                    "--sample-index",
                    edit("edAtrSample"),
                    "--angle",
                    edit("edAtrAngle"),
                    "--at",
                    edit("edAtrAt")};
    }
    return {};
}

bool TDlgProcessStep::CurrentStep(TProcessStep& step, std::vector<int>& operandSlots,
                                  std::string& error) const
{
    const std::vector<std::string> words = Words();
    size_t i = 0;
    error.clear();
    // The step is reset first, so a failed parse never carries over values from an earlier step.
    step = TProcessStep{};
    // The parse must leave i on the last word; any other position refuses the step. A failure with
    // no reason gets "参数不完整".
    if (words.empty() || !ParseProcessStep(words, i, step, error) || i + 1 != words.size()) {
        if (error.empty())
            error = "参数不完整";
        return false;
    }
    // The operands are the other curves, by the texts the fields show.
    operandSlots.clear();
    // Each operand name is matched to the first curve whose trimmed text equals it, so duplicate
    // texts resolve to the earlier slot.
    for (const std::string& name : step.Operands)
        for (const auto& [slot, text] : FOthers)
            if (S(text) == name) {
                operandSlots.push_back(slot);
                break;
            }
    // A single unmatched name, such as "?", fails the whole step.
    if (operandSlots.size() != step.Operands.size()) {
        error = "请选择参与运算的谱线";
        return false;
    }
    return true;
}

void TDlgProcessStep::accept()
{
    TProcessStep step;
    std::vector<int> operandSlots;
    std::string error;
    // The reason appears under the fields and the dialog stays open, while Step and OperandSlots
    // keep their previous values.
    if (!CurrentStep(step, operandSlots, error)) {
        FError->setText(QString::fromStdString(error));
        return;
    }
    OperandSlots = std::move(operandSlots);
    Step = std::move(step);
    QDialog::accept();
}

void TDlgProcessStep::SetBaselinePoints(const std::vector<double>& wavenumbers)
{
    auto* how = FFields->findChild<QComboBox*>("cbBaselineKind");
    auto* points = FFields->findChild<QLineEdit*>("edBaselinePoints");
    // Does nothing when the current step has no baseline fields.
    if (how == nullptr || points == nullptr)
        return;
    QStringList texts;
    // Each number keeps up to 8 significant digits and they are joined by commas, e.g. {1700.5,
    // 1500} gives "1700.5,1500".
    for (double x : wavenumbers)
        texts << QString::number(x, 'g', 8);
    // A rubber band is switched to points with the combo's signals blocked, so only setting the
    // text below announces the change, once.
    const QSignalBlocker quiet(how);
    if (how->currentIndex() == 0)
        how->setCurrentIndex(1);
    points->setText(texts.join(QLatin1Char(',')));
}

void TDlgProcessStep::Prepare(K kind, const TChoices& others)
{
    // FOthers must be set before Build, which reads it to fill the lists.
    FOthers = others;
    FError->clear();
    Build(kind);
    adjustSize();
    // Announced once, so a listener sees the starting step before any edit.
    emit Changed();
}

bool TDlgProcessStep::Execute(K kind, const TChoices& others)
{
    Prepare(kind, others);
    setModal(true);
    return exec() == QDialog::Accepted;
}

void TDlgProcessStep::Open(K kind, const TChoices& others)
{
    Prepare(kind, others);
    setModal(false);
    show();
    raise();
}
