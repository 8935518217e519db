#pragma once
// The current-curve panel above the plot: the list of the graph's curves (one
// entry per curve in slot order, drawn in its colour by TCurveSelector, the
// graph's current curve selected) and the current curve's name and
// measurement record beside it, "(空)" while there is none. Entries are
// numbered without gaps while slots may have them: which slot an entry
// stands for is kept here and asked from here. The window rebuilds the list
// whenever its curves change and keeps the dialogs (renaming, deleting).

#include <QColor>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class TSpGraph735;
struct TMeasureParams;

struct TCurvePanelWidgets {
    QComboBox* List = nullptr;
    QLabel* Name = nullptr;
    QLineEdit* NameEdit = nullptr;
    QLabel* Mode = nullptr;
    QLabel* Speed = nullptr;
    QLabel* Slit = nullptr;
    QLabel* Response = nullptr;
};

// The four texts of a measurement record: mode, scan speed, slit, response.
void ShowRecordTexts(const TMeasureParams& p, QLabel* mode, QLabel* speed, QLabel* slit, QLabel* response);

class TCurveListPresenter {
public:
    // The graph whose curves are listed (null before the window's object
    // graph is built and after it is torn down), and a slot's record.
    using TGraphOf = std::function<TSpGraph735*()>;
    using TParamsOf = std::function<const TMeasureParams*(int slot)>;

    TCurveListPresenter(const TCurvePanelWidgets& widgets, TGraphOf graph, TParamsOf params);

    // The entries anew from the graph's curves, the current one selected.
    void Rebuild();
    // The name and record of the graph's current curve, or "(空)".
    void ShowCurrent();
    // Makes the entry's curve the graph's current one; false when there is
    // no graph or no entry.
    bool Select(int entry);
    // The slot an entry stands for, or -1.
    int SlotOf(int entry) const;
    // The slot of the selected entry, or -1.
    int SelectedSlot() const;
    // The colour of the entry's curve; none for an entry without a curve.
    std::optional<QColor> EntryColor(int entry) const;

private:
    TCurvePanelWidgets FWidgets;
    TGraphOf FGraph;
    TParamsOf FParams;
    std::vector<int> FEntrySlots;
};
