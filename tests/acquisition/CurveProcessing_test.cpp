// The processing operations that work on a curve together with its slot's
// measurement record: %T/Abs conversion of one and of all curves, and the
// arithmetic between curves with its refusals.

#include "acquisition/CurveProcessing.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "tests/acquisition/EngineFixture.h"
#include "text/GbkText.h"

namespace {

// Each test gets a white 800×500 offscreen canvas, a graph drawn on it, and a model over that
// graph with an empty folder string. Only the model's per-slot measurement records are used here.
class CurveProcessingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The single offscreen QGuiApplication must exist before any Qt drawing object is built on
        // the canvas.
        TestGuiApp();
        Canvas.fill(Qt::white);
        Surface = std::make_unique<TSpImage>(nullptr, &Canvas, 0, 0, Canvas.width(), Canvas.height());
        Graph = std::make_unique<TSpGraph735>(nullptr, Surface.get());
        Graph->SetStartRanges();
        Model = std::make_unique<TApparaZQ735>(Sink, *Graph, std::string());
    }
    void TearDown() override
    {
        // The model holds a reference to *Graph, so it is destroyed first. Surface, declared
        // before Graph, goes last with the members.
        Model.reset();
        Graph.reset();
    }

    // A curve with `values` in slot `slot` (the lower slots are filled and
    // freed again), measured in `mode`.
    TSpCurveZQ735* AddCurve(int slot, std::vector<float> values, uint8_t mode = 0, uint8_t speed = 2)
    {
        // Lower slots are occupied until the free slot reaches `slot`, then freed again. For slot
        // 3 on an empty graph, fillers take 0, 1 and 2, the curve lands at 3, and 0–2 are free
        // again. If `slot` is already taken, the next EXPECT fails.
        std::vector<int> fillers;
        while (Graph->FreeSlot() < slot)
            fillers.push_back(Graph->NewCurve());
        EXPECT_EQ(Graph->NewCurve(), slot);
        for (int f : fillers)
            Graph->DeleteCurve(f);
        TSpCurveZQ735* c = Graph->CurveAt(slot);
        c->AppendData(values.data(), static_cast<int32_t>(values.size()));
        // Mode and speed live in the model's record for the slot, not in the curve. The processing
        // functions read them from there: 0 is %T, 1 is absorbance, 2 is the energy mode the tests
        // expect to be refused.
        TMeasureParams* p = Model->ParamsOfSlot(slot);
        p->Mode = mode;
        p->Speed = speed;
        return c;
    }
    static std::vector<float> Values(TSpCurveZQ735* c)
    {
        return {c->GetData(), c->GetData() + c->GetCount()};
    }
    // The Y title is stored as a GBK field, so it is converted to UTF-8 before being compared with
    // the literals.
    static std::string YTitle(TSpCurveZQ735* c) { return GbkFieldToUtf8(c->GetInfo().YTitle); }

    TRecordingSink Sink;
    QImage Canvas{800, 500, QImage::Format_RGB32};
    std::unique_ptr<TSpImage> Surface;
    std::unique_ptr<TSpGraph735> Graph;
    std::unique_ptr<TApparaZQ735> Model;
};

// 100, 10 and 0 %T become absorbance 0, 1 and 4: −log10(10/100) = 1, and 0 %T is held at 4. The
// way back gives 100·10^−4 = 0.01, so a 0 %T point returns as 0.01.
TEST_F(CurveProcessingTest, OneSlotFlipsByItsOwnMode)
{
    TSpCurveZQ735* c = AddCurve(0, {100.0f, 10.0f, 0.0f});
    ASSERT_TRUE(ConvertSlotTA(*Model, 0));
    EXPECT_EQ(Values(c), (std::vector<float>{0.0f, 1.0f, 4.0f}));
    EXPECT_EQ(Model->ParamsOfSlot(0)->Mode, 1);
    EXPECT_EQ(YTitle(c), "吸光度");
    ASSERT_TRUE(ConvertSlotTA(*Model, 0));
    EXPECT_EQ(Values(c), (std::vector<float>{100.0f, 10.0f, 0.01f}));
    EXPECT_EQ(Model->ParamsOfSlot(0)->Mode, 0);
    EXPECT_EQ(YTitle(c), "透过率");

    // Refused: empty slot, slot out of range, energy.
    EXPECT_FALSE(ConvertSlotTA(*Model, 1));
    // Slots 20 and −1 lie outside the graph's slots and are refused, just like the empty slot 1.
    EXPECT_FALSE(ConvertSlotTA(*Model, 20));
    EXPECT_FALSE(ConvertSlotTA(*Model, -1));
    Model->ParamsOfSlot(0)->Mode = 2;
    EXPECT_FALSE(ConvertSlotTA(*Model, 0));
    EXPECT_EQ(Values(c), (std::vector<float>{100.0f, 10.0f, 0.01f}));
}

// Slot 0 holds 10 %T and slot 3 holds absorbance 1, and each flips by its own mode. The Y view
// follows slot 0, the current curve: −2..2 while it is absorbance, 0..100 once it is %T again.
TEST_F(CurveProcessingTest, AllCurvesConvertAndTheViewFollowsTheCurrentOne)
{
    EXPECT_FALSE(ConvertAllTA(*Model));  // nothing on the graph
    TSpCurveZQ735* t = AddCurve(0, {10.0f});
    TSpCurveZQ735* a = AddCurve(3, {1.0f}, 1);
    ASSERT_EQ(Graph->CurrentIndex(), 0);
    // Posted messages reach Messages only when pumped, so clearing here leaves only those caused
    // by the conversion.
    Sink.Messages.clear();
    ASSERT_TRUE(ConvertAllTA(*Model));
    // Each curve by its own mode: both flipped.
    EXPECT_FLOAT_EQ(t->GetData()[0], 1.0f);
    EXPECT_FLOAT_EQ(a->GetData()[0], 10.0f);
    EXPECT_EQ(Graph->YViewFrom, -2.0f);
    EXPECT_EQ(Graph->YViewTo, 2.0f);
    Sink.Pump();
    EXPECT_EQ(Sink.Count(UM_CURVE_LIST, 1, 0), 1);
    ASSERT_TRUE(ConvertAllTA(*Model));
    EXPECT_EQ(Graph->YViewFrom, 0.0f);
    EXPECT_EQ(Graph->YViewTo, 100.0f);
}

// Slots are converted in order: slot 2 is flipped and its record updated, then the energy curve in
// slot 5 stops the run. The partial change stays, while the view and the curve list are left
// alone.
TEST_F(CurveProcessingTest, AnEnergyCurveStopsTheConversionWhereItStands)
{
    TSpCurveZQ735* first = AddCurve(2, {10.0f});
    TSpCurveZQ735* energy = AddCurve(5, {55.0f}, 2);
    const TGraphView before = Graph->GetViewRange();
    Sink.Messages.clear();
    EXPECT_FALSE(ConvertAllTA(*Model));
    EXPECT_FLOAT_EQ(first->GetData()[0], 1.0f);  // converted before the refusal
    EXPECT_EQ(Model->ParamsOfSlot(2)->Mode, 1);
    EXPECT_EQ(energy->GetData()[0], 55.0f);
    EXPECT_EQ(Graph->GetViewRange().YFrom, before.YFrom);
    EXPECT_EQ(Graph->GetViewRange().YTo, before.YTo);
    Sink.Pump();
    EXPECT_EQ(Sink.Count(UM_CURVE_LIST), 0);
}

// Dividing 10, 20, 30 by 2, 0, 3 gives 5, 20, 10. The point whose divisor is 0 keeps its own
// value, and b is never written.
TEST_F(CurveProcessingTest, ArithmeticRefusesWhatDoesNotMatch)
{
    TSpCurveZQ735* a = AddCurve(0, {10.0f, 20.0f, 30.0f});
    TSpCurveZQ735* b = AddCurve(1, {2.0f, 0.0f, 3.0f});
    const TMeasureParams pa = *Model->ParamsOfSlot(0);
    TMeasureParams pb = *Model->ParamsOfSlot(1);

    EXPECT_EQ(ArithmeticWithCurve(*a, pa, *b, pb, ArithDiv), nullptr);
    EXPECT_EQ(Values(a), (std::vector<float>{5.0f, 20.0f, 10.0f}));
    EXPECT_EQ(Values(b), (std::vector<float>{2.0f, 0.0f, 3.0f}));

    // Another speed, start or end: refused with the three-line text, nothing changed.
    struct {
        const char* What;
        void (*Change)(TMeasureParams&);
    } const differ[] = {
        {"speed", [](TMeasureParams& p) { p.Speed = 3; }},
        {"start", [](TMeasureParams& p) { p.XStart = 3999.0f; }},
        {"end", [](TMeasureParams& p) { p.XEnd = 401.0f; }},
    };
    // Each variant copies pb and alters one field of it. Speed, start and end each alone are
    // enough for the refusal, and `a` keeps 5, 20, 10 every time.
    for (const auto& d : differ) {
        TMeasureParams other = pb;
        d.Change(other);
        EXPECT_STREQ(ArithmeticWithCurve(*a, pa, *b, other, ArithAdd),
                     "波数范围不一样\n或扫描速度不一样\n无法进行运算")
            << d.What;
        EXPECT_EQ(Values(a), (std::vector<float>{5.0f, 20.0f, 10.0f})) << d.What;
    }

    // A divisor whose magnitude is about 1e−7 or less is refused whatever its sign, and the curve
    // is untouched.
    EXPECT_STREQ(ArithmeticWithConstant(*a, ArithDiv, 5e-8f), "除数太小，不能进行运算");
    EXPECT_STREQ(ArithmeticWithConstant(*a, ArithDiv, -1e-7f), "除数太小，不能进行运算");
    EXPECT_EQ(Values(a), (std::vector<float>{5.0f, 20.0f, 10.0f}));
    EXPECT_EQ(ArithmeticWithConstant(*a, ArithMul, 100.0f), nullptr);
    EXPECT_EQ(Values(a), (std::vector<float>{500.0f, 2000.0f, 1000.0f}));
    // A tiny constant is no divisor, but it is a summand.
    EXPECT_EQ(ArithmeticWithConstant(*a, ArithAdd, 5e-8f), nullptr);

    // A curve from itself.
    EXPECT_EQ(ArithmeticWithCurve(*a, pa, *a, pa, ArithSub), nullptr);
    EXPECT_EQ(Values(a), (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

TEST_F(CurveProcessingTest, ArithmeticReadsACurveOnAnotherGridAtTheFirstCurvesPoints)
{
    // The same records (range and speed), two spacings: a scan at 2 and
    // 1 cm-1 against a spectrum imported at 4 and 2 cm-1, both a straight
    // line in the wavenumber, which the interpolation gives back exactly.
    auto onGrid = [&](int slot, int32_t upper, int32_t lower, int32_t points) {
        // The curve is added empty, and its values are computed only after SetScanRange, because
        // WavenumberAtIndex reads that range. 4000→2000 at 2 cm⁻¹ gives 1001 points and 2000→400
        // at 1 cm⁻¹ gives 1601, so the shared split makes 2601.
        TSpCurveZQ735* c = AddCurve(slot, {});
        c->SetScanRange(4000.0f, 400.0f, 0.0f, 100.0f, 2000.0f, upper, lower);
        std::vector<float> v(static_cast<size_t>(points));
        for (int32_t i = 0; i < points; ++i)
            v[static_cast<size_t>(i)] = 10.0f + 0.01f * c->WavenumberAtIndex(i);
        c->AppendData(v.data(), points);
        return c;
    };
    TSpCurveZQ735* scan = onGrid(0, 1001, 1601, 2601);
    TSpCurveZQ735* imported = onGrid(1, 501, 801, 1301);
    TSpCurveZQ735* shortImport = onGrid(2, 501, 801, 400);
    // The grids really differ: 3998 against 3996 cm⁻¹ at index 1.
    ASSERT_NE(scan->XAtIndex(1), imported->XAtIndex(1));
    // One record serves both curves, so the range and speed check passes and only the point
    // spacing differs.
    const TMeasureParams p = *Model->ParamsOfSlot(0);
    const std::vector<float> line = Values(scan);

    EXPECT_EQ(ArithmeticWithCurve(*imported, p, *scan, p, ArithDiv), nullptr);
    for (float v : Values(imported))
        ASSERT_NEAR(v, 1.0f, 1e-6f);
    // The short import stops at index 399, 4000 − 4·399 = 2404 cm⁻¹. Scan index 700 (2600 cm⁻¹)
    // lies inside that range and becomes 0; index 900 (2200 cm⁻¹) lies outside and keeps its value
    // exactly.
    EXPECT_EQ(ArithmeticWithCurve(*scan, p, *shortImport, p, ArithSub), nullptr);
    // Within the short import's range (4000 down to about 2400 cm-1) the
    // line is taken off; beyond it the scan's points have no partner.
    const std::vector<float> after = Values(scan);
    EXPECT_NEAR(after[0], 0.0f, 1e-4f);
    EXPECT_NEAR(after[700], 0.0f, 1e-4f);
    EXPECT_EQ(after[900], line[900]);
    EXPECT_EQ(after[2600], line[2600]);
    // A curve that shares no stretch of abscissa with the first gives no partners at all.
    EXPECT_TRUE(PartnerValues({4000, 3998, 3996}, {1000, 990, 980}, {1, 2, 3}).empty());
    const std::vector<float> some = PartnerValues({1010, 1000, 990, 980, 970}, {1001, 990, 979}, {1, 2, 3});
    ASSERT_EQ(some.size(), 5u);
    EXPECT_TRUE(std::isnan(some[0]) && std::isnan(some[4]));
    EXPECT_FLOAT_EQ(some[2], 2.0f);
}

TEST_F(CurveProcessingTest, ResultsOutOfTheStoredRangeAreRefusedAndChangeNothing)
{
    const std::vector<float> large{1e33f, -2e33f, 0.0f, 5.0f};
    const std::vector<float> small{1e-30f, -2e-30f, 0.0f, 1e-35f};
    const float inf = std::numeric_limits<float>::infinity();
    using TRun = std::function<const char*(TSpCurveZQ735&, TSpCurveZQ735&)>;
    // The records of slots 0 and 1 are read at call time, so they belong to the curves re-added in
    // each round.
    auto withCurve = [this](TArithmeticOp op) {
        return TRun([this, op](TSpCurveZQ735& a, TSpCurveZQ735& b) {
            return ArithmeticWithCurve(a, *Model->ParamsOfSlot(0), b, *Model->ParamsOfSlot(1), op);
        });
    };
    // 1e33·1e10 = 1e43 and 1e33/2e−7 = 5e39 exceed the float range. 1e−30·1e−20 = 1e−50, and a
    // nonzero value divided by infinity, fall to zero. Each must be refused with `a` left as it
    // started.
    struct {
        const char* What;
        std::vector<float> Start;
        std::vector<float> Second;
        TRun Run;
    } const cases[] = {
        {"mul 1e10 overflows",
         large,
         {},
         [](auto& a, auto&) { return ArithmeticWithConstant(a, ArithMul, 1e10f); }},
        {"div 1e-7 overflows",
         large,
         {},
         [](auto& a, auto&) { return ArithmeticWithConstant(a, ArithDiv, 2e-7f); }},
        {"add inf", small, {}, [inf](auto& a, auto&) { return ArithmeticWithConstant(a, ArithAdd, inf); }},
        {"mul 1e-20 vanishes",
         small,
         {},
         [](auto& a, auto&) { return ArithmeticWithConstant(a, ArithMul, 1e-20f); }},
        {"div inf vanishes",
         large,
         {},
         [inf](auto& a, auto&) { return ArithmeticWithConstant(a, ArithDiv, inf); }},
        {"expand overflows", large, {}, [](auto& a, auto&) { return ExpandAbsorption(a, 2e-6f); }},
        {"expand vanishes", small, {}, [](auto& a, auto&) { return ExpandAbsorption(a, 1e20f); }},
        {"curve times curve overflows", large, {1e10f, 1.0f, 1.0f, 1.0f}, withCurve(ArithMul)},
        {"curve over curve vanishes", small, {1e20f, 1e20f, 1e20f, 1e20f}, withCurve(ArithDiv)},
    };
    for (const auto& c : cases) {
        TSpCurveZQ735* a = AddCurve(0, c.Start);
        // With no second list, the partner curve carries the same values as the first.
        TSpCurveZQ735* b = AddCurve(1, c.Second.empty() ? c.Start : c.Second);
        EXPECT_STREQ(c.Run(*a, *b), kOutOfRangeText) << c.What;
        EXPECT_EQ(Values(a), c.Start) << c.What;
        // Both slots are freed so that the next round's AddCurve finds slots 0 and 1 empty again.
        Graph->DeleteCurve(0);
        Graph->DeleteCurve(1);
    }
    // Zeros asked for are no underflow: a factor of zero, a curve minus itself.
    TSpCurveZQ735* a = AddCurve(0, small);
    // Nonzero values such as 1e−30 become 0 here without a refusal, because the zero was asked
    // for.
    EXPECT_EQ(ArithmeticWithConstant(*a, ArithMul, 0.0f), nullptr);
    EXPECT_EQ(Values(a), std::vector<float>(4, 0.0f));
    EXPECT_EQ(ArithmeticWithCurve(*a, *Model->ParamsOfSlot(0), *a, *Model->ParamsOfSlot(0), ArithSub),
              nullptr);
}

}  // namespace
