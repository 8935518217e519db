#pragma once
// The two baselines readings are divided by: the 100 % line, kept in the
// data folder's BK100.dat across runs, and the background line of this run;
// whether a baseline scan is pending, and finishing a scan into the line it
// was started for.
//
// Threads. The worker reads the lines while it corrects readings; they are
// replaced only on the window thread, inside the worker's Invoke at the end
// of a scan or before the worker runs (BK100.dat at start), so the lines
// need no lock. The flags are atomics.

#include <atomic>
#include <memory>
#include <string>

#include "document/MeasureParams.h"

class TSpCurveZQ735;

class TBaselines {
public:
    explicit TBaselines(std::string hundredPath);
    ~TBaselines();
    TBaselines(const TBaselines&) = delete;
    TBaselines& operator=(const TBaselines&) = delete;

    TSpCurveZQ735* Hundred() const { return FHundred.get(); }
    TSpCurveZQ735* Background() const { return FBackground.get(); }
    const TMeasureParams& BackgroundParams() const { return FBackParams; }
    const std::string& HundredPath() const { return FHundredPath; }

    // Takes BK100.dat as the 100 % line when the file is whole and every
    // value is a finite transmittance above zero; otherwise the line before
    // stays and Notice says why.
    TSpCurveZQ735* LoadHundredLine();
    // Writes BK100.dat; 0, or the errno of the write (the file before stays whole).
    int SaveHundredLine();
    // Why the last BK100.dat read, or the last 100 % scan that came to its
    // end, was not taken or not stored; empty when it was.
    const std::string& Notice() const { return FNotice; }
    void ClearNotice() { FNotice.clear(); }

    void ArmHundred() { FHundredPending = true; }
    void ArmBackground() { FBackPending = true; }
    bool HundredPending() const { return FHundredPending.load(); }
    bool BackgroundPending() const { return FBackPending.load(); }
    // Neither scan is pending any more.
    void EndPending()
    {
        FHundredPending = false;
        FBackPending = false;
    }
    int HundredStored() const { return FHundredStored.load(); }
    int BackgroundStored() const { return FBackStored.load(); }

    // The background correction is on only while there is a background line
    // and `allowed` (energy readings are never corrected).
    bool SetCorrection(bool on, bool allowed);
    bool Correction() const { return FCorrection.load(); }

    // What finishing a scan did with it.
    struct TFinished {
        bool HundredStored = false;  // the 100 % line is the scan's and BK100.dat holds it
        bool BackgroundStored = false;
        std::string Notice;  // why a 100 % scan that reached its end was not stored
    };
    // The scan that filled `curve` (with the record `params`) ended; when it
    // reached its end it becomes the pending line. Ends both pending scans
    // either way: a stopped one is an ordinary curve from now on. Window
    // thread, while the worker waits.
    TFinished FinishScan(TSpCurveZQ735& curve, const TMeasureParams& params, bool reachedEnd);

    // A reading `y` of mode `mode` divided by the lines in force: the 100 %
    // line at `hundredX` cm-1, the background line at the scan's point `index`.
    float Correct(float y, int index, float hundredX, uint8_t mode) const;

private:
    std::string FHundredPath;
    std::unique_ptr<TSpCurveZQ735> FHundred;
    TMeasureParams FHundredParams;
    std::atomic<bool> FHundredPending{false};
    std::atomic<int> FHundredStored{0};
    std::string FNotice;

    std::unique_ptr<TSpCurveZQ735> FBackground;
    TMeasureParams FBackParams;
    std::atomic<bool> FBackPending{false};
    std::atomic<bool> FCorrection{false};
    std::atomic<int> FBackStored{0};
};
