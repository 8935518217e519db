#pragma once
// The spectra the program holds, as plain data: up to 20 curves in numbered
// slots, each with its measurement record, its descriptor and its values,
// the view the spectrum file stores with them, and the scan date. Nothing
// here draws: the graph of the window and the printed page show a document,
// the command-line front end works on one without any picture.
//
// A curve's identity is a number never given twice while the program runs:
// what refers to a curve later (an undo entry) names it by identity, so a
// slot that was emptied and filled again is never taken for the curve that
// was there before.
//
// Views subscribe to changes; the document tells them after each change,
// on the thread that made it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/CurveInfo.h"
#include "document/MeasureParams.h"
#include "document/ScanDate.h"

// A new curve identity: never 0, never one given before (any thread).
uint64_t NewCurveIdentity();

struct TDocCurve {
    uint64_t Identity = 0;
    TMeasureParams Params;
    // Info.PointCount is the number of values; the pixel fields are those of
    // the view that last showed the curve (or of the file it came from).
    TCurveInfo Info = ZeroCurveInfo();
    std::vector<float> Values;
    // The processing steps applied to the curve, oldest first, each in the
    // words of zq735-cli process (UTF-8).
    std::vector<std::string> History;

    int32_t Count() const { return static_cast<int32_t>(Values.size()); }
    // The abscissa of value i on the curve's own data range (wavenumber, or
    // seconds of a time drive), as the graph's segments map it.
    float AbscissaAt(int32_t i) const;
    // The same in double precision, for processing on the real abscissa.
    double ExactAbscissaAt(int32_t i) const;
};

// The view of a spectrum file's header: x from, x to, y from, y to.
struct TDocView {
    float XFrom = 4000.0f, XTo = 400.0f, YFrom = 0.0f, YTo = 100.0f;
};

enum class TDocChange { Added, Removed, Values, Record, View, Reset };

class TSpectrumDocument {
public:
    static constexpr int SlotCount = 20;
    using TListener = std::function<void(TDocChange change, int slot)>;

    TSpectrumDocument() = default;
    TSpectrumDocument(const TSpectrumDocument&) = delete;
    TSpectrumDocument& operator=(const TSpectrumDocument&) = delete;

    // Returns a handle for Unsubscribe.
    int Subscribe(TListener listener);
    void Unsubscribe(int handle);

    // The curve of a slot, or null (also for a slot out of range).
    const TDocCurve* At(int slot) const;
    TDocCurve* At(int slot);
    // The slot of the curve with this identity, or -1.
    int SlotOf(uint64_t identity) const;
    int Count() const;
    // The lowest empty slot, or -1.
    int FreeSlot() const;
    // The n-th curve in slot order (1-based), or -1.
    int NthSlot(int n) const;

    // Puts a curve into the lowest empty slot (PutAt: into that slot, which
    // must be empty). It gets a new identity unless it has one. Returns the
    // slot, or -1 with the document unchanged.
    int Put(TDocCurve curve);
    int PutAt(int slot, TDocCurve curve);
    // Empties a slot; the curve that was there, if any.
    std::optional<TDocCurve> Take(int slot);
    // Empties every slot; the view and the date stay.
    void Clear();
    // After a caller changed a curve in place through At(): tells the views.
    void Changed(TDocChange change, int slot);

    const TDocView& View() const { return FView; }
    void SetView(const TDocView& view);

    TScanDateTime Date;

private:
    void Notify(TDocChange change, int slot);

    std::array<std::optional<TDocCurve>, SlotCount> FSlots;
    TDocView FView;
    std::vector<std::pair<int, TListener>> FListeners;
    int FNextHandle = 1;
};
