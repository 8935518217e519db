// The curve list on its own: entries are numbered without gaps while the
// curves' slots have them, so every question about an entry is one about
// the slot it stands for.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <array>

#include "acquisition/ApparaZQ735.h"
#include "acquisition/DetachedGraph.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "surface/SpImage.h"
#include "ui/CurveListPresenter.h"

namespace {

TEST(CurveListPresenter, EntriesStandForTheSlotsOfTheirCurvesAcrossGaps)
{
    TDetachedGraph view;
    TSpGraph735& g = view.Graph();
    std::array<uint32_t, 4> colors = {SpRgb(0, 0, 255), SpRgb(255, 0, 255), SpRgb(0, 128, 0),
                                      SpRgb(0, 255, 0)};
    g.SetCurveColors(colors.data(), static_cast<int>(colors.size()));
    for (int slot = 0; slot < 4; ++slot)
        ASSERT_EQ(g.NewCurve(), slot);
    g.DeleteCurve(1);
    g.SetCurrent(3);

    QComboBox list;
    QLabel name, mode, speed, slit, response;
    QLineEdit edit;
    TSpGraph735* graph = &g;
    TCurveListPresenter p(
        {&list, &name, &edit, &mode, &speed, &slit, &response}, [&] { return graph; },
        [&](int slot) -> const TMeasureParams* { return view.Model().ParamsOfSlot(slot); });
    int choices = 0;
    QObject::connect(&list, &QComboBox::currentIndexChanged, [&] { ++choices; });
    p.Rebuild();
    EXPECT_EQ(choices, 0);  // a rebuild is not the operator's choice

    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.itemText(2), QStringLiteral("2"));
    EXPECT_EQ(list.currentIndex(), 2);
    EXPECT_EQ(p.SelectedSlot(), 3);
    const std::array<std::pair<int, int>, 5> entrySlots = {{{0, 0}, {1, 2}, {2, 3}, {3, -1}, {-1, -1}}};
    for (const auto& [entry, slot] : entrySlots) {
        EXPECT_EQ(p.SlotOf(entry), slot) << entry;
        if (slot >= 0)
            EXPECT_EQ(p.EntryColor(entry), SpColor(colors[static_cast<size_t>(slot)])) << entry;
        else
            EXPECT_FALSE(p.EntryColor(entry).has_value()) << entry;
    }

    ASSERT_TRUE(p.Select(1));
    EXPECT_EQ(g.CurrentIndex(), 2);
    p.ShowCurrent();
    EXPECT_TRUE(edit.isEnabled());
    EXPECT_EQ(mode.text(), QStringLiteral("透过率(%T)"));

    // Without a graph (before the window's object graph, after its
    // tear-down) the list is empty and the panel says so.
    graph = nullptr;
    p.Rebuild();
    p.ShowCurrent();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(p.SlotOf(0), -1);
    EXPECT_FALSE(p.Select(0));
    for (QLabel* l : {&mode, &speed, &slit, &response})
        EXPECT_EQ(l->text(), QStringLiteral("(空)"));
    EXPECT_EQ(edit.text(), QStringLiteral("(空)"));
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_FALSE(name.isEnabled());
}

}  // namespace
