/*
 * Turns worker codes, task failures and parameter-setting progress into the status text, and
 * instrument states into the lamp's colour and tooltip. SetText keeps the last message in FText.
 * ShowIdle writes only to the label and leaves FText as it was.
 */
#include "ui/StatusPresenter.h"

#include <QLabel>

#include "ui/StateIndicator.h"

namespace {

QString WorkerStatusText(intptr_t code)
{
    // Only the low byte chooses the text, so 0x102 shows the scanning text; an unknown code clears
    // the label.
    switch (code & 0xFF) {
        case 0:
            return QStringLiteral("请选择操作");
        case 1:
            return QStringLiteral("正在进行系统复位....");
        case 2:
            return QStringLiteral("正在进行扫描...");
        case 3:
            return QStringLiteral("正在进行波数检索...");
        default:
            return QString();
    }
}

}  // namespace

void TStatusPresenter::SetText(const QString& text)
{
    FText = text;
    FWidgets.Text->setText(text);
}

void TStatusPresenter::ShowWorkerStatus(intptr_t code)
{
    SetText(WorkerStatusText(code));
}

void TStatusPresenter::ShowTaskFailed(intptr_t code)
{
    SetText(QStringLiteral("有错误") + QString::number(static_cast<qlonglong>(code)));
}

void TStatusPresenter::ShowParamsSetting(bool done)
{
    SetText(done ? QStringLiteral("设置参数完毕") : QStringLiteral("正在设置参数..."));
}

void TStatusPresenter::ShowIdle()
{
    FWidgets.Text->setText(QStringLiteral("请选择操作..."));
}

void TStatusPresenter::ShowInstrumentState(int state)
{
    FWidgets.Lamp->SetState(state, StateColor(state));
}

QColor TStatusPresenter::StateColor(int state)
{
    switch (state) {
        case 0:
            return QColor(128, 128, 128);
        case 2:
            return QColor(255, 0, 0);
        case 3:
        case 4:
            return QColor(0, 0, 255);
        case 5:
            return QColor(0, 255, 0);
        // State 1 and any reported status byte come here and show black.
        default:
            return QColor(0, 0, 0);
    }
}
