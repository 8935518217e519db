#pragma once
// The instrument state lamp in the last panel of the status bar: a filled
// square with a black outline. Before it paints, it tells its owner where it
// is being drawn (the owner re-applies the command enabling from there). Its
// tooltip says in words what the colour means.

#include <QColor>
#include <QWidget>
#include <functional>

class TStateIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TStateIndicator(QWidget* parent = nullptr);

    void SetFill(const QColor& fill);
    // The fill for the instrument state and the state's words as the tooltip.
    void SetState(int state, const QColor& fill);
    // 0 none, 1 checking, 2 present but not reset, 3 and 4 busy, 5 ready;
    // any other value is a status byte the instrument reported.
    static QString StateText(int state);
    QColor Fill() const { return FFill; }
    // Called at the start of every paint with the rectangle painted.
    std::function<void(const QRect&)> OnDraw;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FFill{128, 128, 128};
};
