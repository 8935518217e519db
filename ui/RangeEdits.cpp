/*
 * Reads the four range edits in three stages, and any failure ends the read: all four must be
 * filled, each must parse as a number, and the values must pass the range check.
 */
#include "ui/RangeEdits.h"

#include <QLineEdit>

#include "acquisition/RangeCheck.h"
#include "ui/Messages.h"
#include "ui/NumericText.h"

bool ReadRangeEdits(QWidget* parent, const TMeasureParams& p, QLineEdit* const (&edits)[4], float (&v)[4])
{
    for (QLineEdit* e : edits) {
        if (e->text().isEmpty())
            return false;
    }
    for (int i = 0; i < 4; ++i) {
        // Parsing stops at the first bad text, so v may already hold some of this call's values
        // when false is returned.
        if (!TextToFloat(edits[i]->text(), v[i])) {
            ShowConversionError(parent, edits[i]->text());
            return false;
        }
    }
    const QString message = ApplyRangesMessage(p, v[0], v[1], v[2], v[3]);
    if (!message.isEmpty()) {
        ShowWarning(parent, QStringLiteral("输入的坐标范围不正确"), message);
        return false;
    }
    return true;
}
