/*
 * Shows one curve's name and its record's mode, speed, slit and response, and lets the operator
 * change the name, batch number and note. Execute copies the record into FParams and fills the
 * controls, or shows "(空)" with everything disabled when the curve or record is missing. It then
 * runs modally and, on "确定", writes the name into the curve under its mutex and the batch number
 * and note back into the caller's record. The note's GBK byte budget is kept while typing:
 * NoteChanged compares each change with FNoteText, the last accepted text, and restores it when
 * the new text is over. LoadNote sets both without that check.
 */
#include "ui/FormCurveAttr.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "spectra/SpCurveZQ735.h"
#include "text/GbkText.h"
#include "ui/DialogStyle.h"
#include "ui/GbkLengthValidator.h"

TFormCurveAttr::TFormCurveAttr(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormCurveAttr"));
    setWindowTitle(QStringLiteral("谱线参数"));
    RemoveCloseBox(this);

    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    edCurveName = named(new QLineEdit(this), "edCurveName");
    // The limit counts GBK bytes, not characters.
    LimitGbkLength(edCurveName, kNameBytes);
    lbCurMMode = named(new QLabel(this), "lbCurMMode");
    lbCurScanSpeed = named(new QLabel(this), "lbCurScanSpeed");
    lbCurSlit = named(new QLabel(this), "lbCurSlit");
    lbCurRTime = named(new QLabel(this), "lbCurRTime");
    edPihao = named(new QLineEdit(this), "edPihao");
    LimitGbkLength(edPihao, kBatchBytes - 1);  // the field keeps its NUL
    lbNote = named(new QLabel(this), "lbNote");
    moNote = named(new QPlainTextEdit(this), "moNote");
    btnOK = MakeButton(this, QStringLiteral("btnOK"), QStringLiteral("确定"), true);
    btnCancel = MakeButton(this, QStringLiteral("btnCancel"), QStringLiteral("取消"));

    auto* grid = new QGridLayout;
    const std::pair<const char*, QWidget*> rows[] = {{"名称", edCurveName},    {"模式", lbCurMMode},
                                                     {"速度", lbCurScanSpeed}, {"狭缝", lbCurSlit},
                                                     {"响应", lbCurRTime},     {"批号", edPihao}};
    int r = 0;
    for (const auto& [caption, w] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), r, 0);
        grid->addWidget(w, r, 1);
        ++r;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lbNote);
    layout->addWidget(moNote);
    layout->addLayout(buttons);
    resize(420, 380);

    // Result is set true only here; every other close leaves it false.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        Result = true;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &TFormCurveAttr::reject);
    connect(moNote, &QPlainTextEdit::textChanged, this, &TFormCurveAttr::NoteChanged);
}

int TFormCurveAttr::NoteBytesLeft(const QString& memo)
{
    // Counts the stored form, in which every line gains CRLF: "ab" is stored as "ab\r\n", 4 bytes,
    // leaving kNoteBytes - 5, with one byte kept for the NUL.
    return kNoteBytes - 1 - static_cast<int>(GbkLength(NoteFromMemo(memo)));
}

void TFormCurveAttr::NoteChanged()
{
    const QString text = moNote->toPlainText();
    // A note loaded over the limit (a damaged record) is shown as it is; what
    // is typed must fit.
    if (NoteBytesLeft(text) < 0 && NoteBytesLeft(FNoteText) >= 0) {
        QTextCursor cursor = moNote->textCursor();
        // Moves the caret back by the growth: typing 3 characters at position 10 leaves it at 13,
        // and 13 - 3 puts it back at 10.
        const int caret = cursor.position() - static_cast<int>(text.size() - FNoteText.size());
        {
            // Blocked so restoring the text does not re-enter NoteChanged.
            const QSignalBlocker quiet(moNote);
            moNote->setPlainText(FNoteText);
        }
        cursor = moNote->textCursor();
        // The clamp keeps the caret inside the restored text.
        cursor.setPosition(std::clamp(caret, 0, static_cast<int>(FNoteText.size())));
        moNote->setTextCursor(cursor);
        QApplication::beep();
        return;
    }
    FNoteText = text;
    ShowNoteRoom();
}

void TFormCurveAttr::LoadNote(const QString& text)
{
    {
        const QSignalBlocker quiet(moNote);
        moNote->setPlainText(text);
    }
    // The loaded text is accepted even if it is over the limit, which lets NoteChanged allow later
    // edits of it.
    FNoteText = text;
    ShowNoteRoom();
}

void TFormCurveAttr::ShowNoteRoom()
{
    // A note already over the limit shows 0 bytes left, not a negative count.
    lbNote->setText(
        QStringLiteral("注释（还可输入%1字节，一个汉字占2字节）").arg(std::max(0, NoteBytesLeft(FNoteText))));
}

std::string TFormCurveAttr::NoteFromMemo(const QString& memo)
{
    // An empty memo gives an empty note, with no CRLF.
    if (memo.isEmpty())
        return std::string();
    QStringList lines = memo.split(u'\n');
    // A line break at the very end closes the last line; it opens none.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    std::string note;
    for (const QString& line : lines)
        note += line.toStdString() + "\r\n";
    return note;
}

QString TFormCurveAttr::MemoFromNote(const std::string& note)
{
    QString text = QString::fromStdString(note);
    // The inverse: "a\r\nb\r\n" becomes "a\nb"; only one trailing line break is removed.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

bool TFormCurveAttr::Execute(TSpCurveZQ735* curve, TMeasureParams* params)
{
    // With a null record, FParams keeps whatever the previous showing left in it.
    if (params != nullptr)
        std::memcpy(&FParams, params, sizeof FParams);
    const bool usable = curve != nullptr && params != nullptr;
    const QString empty = QStringLiteral("(空)");
    QWidget* const controls[] = {edCurveName, lbCurMMode, lbCurScanSpeed, lbCurSlit,
                                 lbCurRTime,  edPihao,    lbNote,         moNote};
    for (QWidget* w : controls)
        w->setEnabled(usable);
    if (usable) {
        edCurveName->setText(QString::fromStdString(GbkFieldToUtf8(curve->GetInfo().Name)));
        lbCurMMode->setText(QString::fromUtf8(ModeText(FParams)));
        lbCurScanSpeed->setText(QString::fromUtf8(SpeedText(FParams)));
        lbCurSlit->setText(QString::fromUtf8(SlitText(FParams)));
        lbCurRTime->setText(QString::fromUtf8(ResponseText(FParams)));
        edPihao->setText(QString::fromStdString(GbkFieldToUtf8(FParams.BatchNo)));
        LoadNote(MemoFromNote(GbkFieldToUtf8(FParams.Note)));
    } else {
        // "(空)" is shown as it is, not held to the edits' limits.
        for (QLineEdit* e : {edCurveName, edPihao}) {
            const QValidator* v = e->validator();
            // The validator is detached only while "(空)" is set, then put back.
            e->setValidator(nullptr);
            e->setText(empty);
            e->setValidator(v);
        }
        for (QLabel* l : {lbCurMMode, lbCurScanSpeed, lbCurSlit, lbCurRTime})
            l->setText(empty);
        // Loaded through LoadNote so FNoteText and the room label follow "(空)".
        LoadNote(empty);
    }
    Result = false;
    exec();
    // Nothing is written when the dialog is cancelled or when the curve or record was missing.
    if (!Result || !usable)
        return false;
    {
        // The curve's mutex is held only while its name is written.
        std::lock_guard lock(curve->Mutex);
        const std::string gbk = Utf8ToGbk(edCurveName->text().toStdString());
        // The name is converted to GBK, cut to the length GbkFitLength allows within kNameBytes,
        // and converted back, because SetGbkField takes UTF-8.
        SetGbkField(curve->Info.Name, GbkToUtf8(gbk.substr(0, GbkFitLength(gbk, kNameBytes))));
    }
    SetGbkField(FParams.BatchNo, edPihao->text().toStdString());
    SetGbkField(FParams.Note, NoteFromMemo(moNote->toPlainText()));
    // The whole record is written back; the display-only fields return exactly as they were read.
    std::memcpy(params, &FParams, sizeof FParams);
    return true;
}

void TFormCurveAttr::reject()
{
    Result = false;
    QDialog::reject();
}
