#pragma once
// The parameters of one processing step of "高级处理" for the current curve.
// The dialog writes the step in the words zq735-cli takes and reads them
// with the same parser, so a value the cli would refuse is refused here with
// the same reason, and the dialog stays open. Every change of a field is
// announced, so the window can show what the step would do before it is done.

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

#include "document/ProcessingSteps.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

class TDlgProcessStep : public QDialog {
    Q_OBJECT
public:
    explicit TDlgProcessStep(QWidget* parent = nullptr);

    // The other curves a step may take (slot, text shown), the current one left out.
    using TChoices = std::vector<std::pair<int, QString>>;

    // Shows the fields of `kind`; true with Step (and OperandSlots, the slots
    // of the curves its operands name) after "确定".
    bool Execute(TProcessStep::TKind kind, const TChoices& others);
    // The same fields in a dialog that leaves the window usable (baseline
    // points are picked on the graph): finished() tells how it ended.
    void Open(TProcessStep::TKind kind, const TChoices& others);
    TProcessStep::TKind Kind() const { return FKind; }

    // The step the fields make now, with the slots of its operands; false
    // with the reason while they make none.
    bool CurrentStep(TProcessStep& step, std::vector<int>& operandSlots, std::string& error) const;
    // Baseline points picked on the graph go into the points field (a
    // rubber band turns into straight lines through the points).
    void SetBaselinePoints(const std::vector<double>& wavenumbers);

    TProcessStep Step;
    std::vector<int> OperandSlots;

    // The words the fields make, for tests and the history.
    std::vector<std::string> Words() const;
    void accept() override;

signals:
    void Changed();

private:
    void Build(TProcessStep::TKind kind);
    QLineEdit* Edit(const char* name, const QString& label, const QString& text);
    QSpinBox* Spin(const char* name, const QString& label, int lo, int hi, int value, int step = 1);
    QComboBox* Combo(const char* name, const QString& label, const QStringList& items);
    void Prepare(TProcessStep::TKind kind, const TChoices& others);

    TProcessStep::TKind FKind = TProcessStep::TKind::Offset;
    TChoices FOthers;
    QFormLayout* FForm = nullptr;
    QWidget* FFields = nullptr;
    QLabel* FError = nullptr;
};
