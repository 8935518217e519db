// The USB-serial adapter pulled out and plugged in again under the whole
// program: the state lamp goes from ready to no instrument and back, the
// window offers what it offers at each step, and its thread never waits for
// the worker meanwhile.

#include <QMessageBox>
#include <cstdio>
#include <filesystem>

#include "MainWindowFixture.h"
#include "sim/SimPtyHost.h"
#include "ui/FormSysReset.h"
#include "ui/StateIndicator.h"

namespace {

const QColor LampReady(0, 255, 0);
const QColor LampNone(128, 128, 128);

class AdapterLamp : public MainWindowFixture {
protected:
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        Sim.reset();
    }

    // A new instrument behind the adapter's name, which stays while the
    // device behind it goes and comes back, as a USB-serial adapter's does.
    void PlugIn()
    {
        TSimOptions o;
        o.Speed = 40.0;
        Sim = std::make_unique<TSimPtyHost>(o);
        std::string error;
        ASSERT_TRUE(Sim->Start(&error)) << error;
        const std::filesystem::path fresh = Link.string() + ".new";
        std::filesystem::remove(fresh);
        std::filesystem::create_symlink(Sim->DevicePath(), fresh);
        std::filesystem::rename(fresh, Link);
    }

    // The detection prompt in `mode`, answered with `button`.
    static TModalStep Prompt(int mode, const char* button)
    {
        return [mode, button](QWidget* top) {
            auto* p = qobject_cast<TFormSysReset*>(top);
            if (p == nullptr || p->Mode() != mode)
                return false;
            Click(p, button);
            return true;
        };
    }

    QColor Lamp() { return Child<TStateIndicator>(Form.get(), "StateIndicator")->Fill(); }

    bool ReadyAndIdle()
    {
        return Form->InstrumentState() == 5 && Lamp() == LampReady && !Form->Busy() &&
               QApplication::activeModalWidget() == nullptr;
    }

    std::filesystem::path Link;
    std::unique_ptr<TSimPtyHost> Sim;
};

TEST_F(AdapterLamp, TheLampFollowsTheAdapterOutAndBackIn)
{
    ASSERT_TRUE(Dir.isValid());
    Link = std::filesystem::path(Dir.path().toStdString()) / "ttyUSB0";
    PlugIn();
    // No message box is due at any step: one would be answered and counted.
    TBoxSeen boxes;
    TModalScript anyBox({BoxStep(boxes)}, 1000000, false);
    // The reset the window offers once the instrument answers, confirmed.
    auto firstReset = std::make_unique<TModalScript>(std::vector<TModalStep>{Prompt(1, "btnOK")}, 30000);
    TForm1Options options;
    options.FixedDevice = Link.string();
    OpenWindow(options);
    ASSERT_TRUE(PumpUntil([&] { return firstReset->Done(); }, 35000));
    ASSERT_TRUE(PumpUntil([&] { return ReadyAndIdle(); }, 60000));

    TGapProbe probe;
    probe.Start();

    // Pulled out: the next byte closes the line for good. The window offers
    // to look for the instrument again; the operator declines.
    TModalScript lost({Prompt(3, "btnCancel")}, 30000);
    // The name goes with the device, as a pulled adapter's does: a name left
    // on the closed terminal would let the window open whatever terminal
    // another program (another test) gets under that number next.
    std::filesystem::remove(Link);
    ASSERT_TRUE(Sim->SetFault("hangup"));
    ASSERT_TRUE(PumpUntil(
        [&] {
            return lost.Done() && Form->InstrumentState() == 0 && Lamp() == LampNone &&
                   QApplication::activeModalWidget() == nullptr;
        },
        30000));
    // It stays out while no instrument answers.
    Pump(1000);
    EXPECT_EQ(Lamp(), LampNone);

    // Plugged in again: the lamp comes back, and the reset is offered again.
    TModalScript back({Prompt(1, "btnOK")}, 30000);
    PlugIn();
    ASSERT_TRUE(PumpUntil([&] { return back.Done() && ReadyAndIdle(); }, 60000));
    const qint64 gap = probe.Stop();

    EXPECT_EQ(boxes.Count, 0) << boxes.Text.toStdString();
    std::printf("[ measure  ] adapter out and in: longest window-thread gap %lld ms\n",
                static_cast<long long>(gap));
    RecordProperty("adapter_gap_ms", static_cast<int>(gap));
    // A wait for the worker would take at least one of its echo waits (two
    // seconds, stretched like the bound); the bound is generous so that a
    // loaded machine does not fail it.
    EXPECT_LT(gap, ScaledMs(500));
}

}  // namespace
