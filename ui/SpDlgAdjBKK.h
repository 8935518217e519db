#pragma once
// "调整基线位置": the single-number input with the baseline position in use
// shown beside the edit ("当前基线位置100.0%"). The position is the factor
// that scales readings into transmittance; the caller takes the entered value
// on OK.
//
// A reading is |position x e / h|: the sign of the position is lost (a
// calibration may well leave a negative one), and its size scales every
// reading. Zero turns every reading into 0 %T, so positions whose size lies
// outside kMinPosition .. kMaxPosition are refused.

#include "ui/DlgInputOne.h"

class QLabel;

class TSpDlgAdjBKK : public TDlgInputOne {
    Q_OBJECT
public:
    // The smallest size the four decimals shown can hold, and a size whose
    // readings (x 10000) still fit the reading message's 32-bit integer.
    static constexpr float kMinPosition = 0.0001f;
    static constexpr float kMaxPosition = 100000.0f;

    explicit TSpDlgAdjBKK(QWidget* parent = nullptr);
    static bool PositionUsable(float position);

    // The position in use, shown in the label and offered as the value.
    void SetCurrent(float position);
    float Current() const { return FCurrent; }
    QLabel* PositionLabel() const { return lbPosition; }

protected:
    void showEvent(QShowEvent* event) override;
    bool ValueAcceptable(float value) override;

private:
    float FCurrent = 100.0f;
    QLabel* lbPosition;
};
