#pragma once
// The status bar's words and lamp: the first panel says what the program is
// doing or what went wrong, the lamp shows the instrument's state in colour
// with the state in words as its tooltip. The window's handlers of the
// worker's messages and its enabling rules tell it what happened; the words
// and colours are chosen here.

#include <QColor>
#include <QString>
#include <cstdint>

class QLabel;
class TStateIndicator;

struct TStatusWidgets {
    QLabel* Text = nullptr;
    TStateIndicator* Lamp = nullptr;
};

class TStatusPresenter {
public:
    explicit TStatusPresenter(const TStatusWidgets& widgets) : FWidgets(widgets) {}

    // A status of the program's own, shown and kept as the last status.
    void SetText(const QString& text);
    // The last status given (the idle prompt is shown but not kept: after a
    // failure the panel keeps the error's code until the next status).
    const QString& Text() const { return FText; }

    // The worker's status code (UM_STATUS_TEXT; its low byte counts).
    void ShowWorkerStatus(intptr_t code);
    // A task that failed with the worker's error code.
    void ShowTaskFailed(intptr_t code);
    // Measurement parameters being sent to the instrument, or sent.
    void ShowParamsSetting(bool done);
    // Nothing runs: the prompt for the next command.
    void ShowIdle();

    // The lamp for an instrument state (0 none, 1 checking, 2 present but
    // not reset, 3 and 4 busy, 5 ready, others a status byte).
    void ShowInstrumentState(int state);
    static QColor StateColor(int state);

private:
    TStatusWidgets FWidgets;
    QString FText;
};
