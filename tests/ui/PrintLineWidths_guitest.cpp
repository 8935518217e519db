// The print window's line widths: what the two boxes show is what the page
// is drawn with, within the range a printer can take.

#include <QDoubleSpinBox>
#include <QRadioButton>

#include "MainWindowFixture.h"
#include "ui/FormPrntSetting.h"

namespace {

TEST(PrintWindowLineWidths, TheBoxesSetTheWidthsThePageIsDrawnWith)
{
    TFormPrntSetting form;
    auto* curve = Child<QDoubleSpinBox>(&form, "SpinCurveWidth");
    auto* grid = Child<QDoubleSpinBox>(&form, "SpinGridWidth");
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(grid, nullptr);
    // The defaults: a curve of 0.25 mm over a thinner grid.
    EXPECT_DOUBLE_EQ(curve->value(), 0.25);
    EXPECT_FLOAT_EQ(form.Sizes().Lines.CurveMm, 0.25f);
    EXPECT_LT(form.Sizes().Lines.GridMm, form.Sizes().Lines.CurveMm);

    curve->setValue(0.5);
    grid->setValue(9.0);  // kept at the largest width
    EXPECT_FLOAT_EQ(form.Sizes().Lines.CurveMm, 0.5f);
    EXPECT_FLOAT_EQ(form.Sizes().Lines.GridMm, kPrintLineMaxMm);
    // The orientation keeps them.
    Child<QRadioButton>(&form, "rbLandscape")->setChecked(true);
    EXPECT_FLOAT_EQ(form.Sizes().Lines.CurveMm, 0.5f);
}

}  // namespace
