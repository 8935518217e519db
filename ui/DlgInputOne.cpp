/*
 * A modal entry for one number. Each showing refreshes the edit from Value, and OnOK converts and
 * checks the text before storing it in Value and setting Accepted. Subclasses narrow the accepted
 * numbers through ValueAcceptable.
 */
#include "ui/DlgInputOne.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/DialogStyle.h"
#include "ui/NumericText.h"

TDlgInputOne::TDlgInputOne(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgInputOne"));
    RemoveCloseBox(this);
    SetPrompt(QStringLiteral("输入窗口"));

    edValue = new QLineEdit(QStringLiteral("0"), this);
    edValue->setObjectName(QStringLiteral("edValue"));
    QFont large = edValue->font();
    large.setPixelSize(20);
    edValue->setFont(large);
    InstallNumericFilter(edValue);

    std::tie(btnOK, btnCancel) = LayoutInputDialog(this, edValue);
    connect(btnOK, &QPushButton::clicked, this, &TDlgInputOne::OnOK);
    connect(btnCancel, &QPushButton::clicked, this, &TDlgInputOne::reject);
}

void TDlgInputOne::SetPrompt(const QString& prompt)
{
    SetCaptionQuestion(this, prompt);
}

bool TDlgInputOne::Execute()
{
    exec();
    return Accepted;
}

void TDlgInputOne::showEvent(QShowEvent* event)
{
    // Only showings requested by the program reset the text, so a window restored by the system
    // keeps what was typed. For example, Value 1.5 with Decimals 4 shows "1.5000"; Decimals is
    // clamped to 0 through 20.
    if (!event->spontaneous()) {
        edValue->setText(QString::asprintf("%1.*f", std::clamp(Decimals, 0, 20), static_cast<double>(Value)));
        edValue->selectAll();
        edValue->setFocus();
        Accepted = false;
    }
    QDialog::showEvent(event);
}

void TDlgInputOne::OnOK()
{
    const QString text = edValue->text();
    // Empty text does nothing, and the dialog stays open.
    if (text.isEmpty()) {
        return;
    }
    float value = 0.0f;
    if (!TextToFloat(text, value)) {
        ShowConversionError(this, text);
        return;
    }
    // A refused value is selected again, so the next typing replaces it.
    if (!ValueAcceptable(value)) {
        edValue->selectAll();
        edValue->setFocus();
        return;
    }
    Value = value;
    Accepted = true;
    accept();
}

void TDlgInputOne::reject()
{
    Accepted = false;
    QDialog::reject();
}
