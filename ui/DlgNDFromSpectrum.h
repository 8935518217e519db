#pragma once
// "从谱图取值": the spectrum on the graph to read, and the wavenumbers of the
// band and of the two baseline points whose absorbance difference fills a
// row's Abs. Any spectrum on the graph can be chosen, since the quantitative
// window holds the main window still while it is open; the current one is
// offered first. The wavenumbers stay between uses.

#include <QDialog>

#include "quant/NDBandHeight.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TSpCurveZQ735;
class TSpGraph735;

class TDlgNDFromSpectrum : public QDialog {
    Q_OBJECT
public:
    explicit TDlgNDFromSpectrum(QWidget* parent = nullptr);
    // Lists the graph's spectra, the graph's current one chosen; false when
    // the graph holds none.
    bool SetCurves(TSpGraph735* graph);
    // Shows the dialog with `Places`; true after "确定" with a %T or Abs
    // spectrum chosen, three numbers in 400 .. 4000 cm-1 and two different
    // baseline points (then in `Places` and `Slot`).
    bool Execute();
    TNDBandPlaces Places;
    // The graph slot of the chosen spectrum, -1 for none.
    int Slot() const;

    QComboBox* cbCurve;
    QLineEdit* edBand;
    QLineEdit* edBase1;
    QLineEdit* edBase2;

private:
    void OnOK();
    TSpGraph735* FGraph = nullptr;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
