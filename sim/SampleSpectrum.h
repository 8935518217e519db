#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/Jcamp.h"

// A sample placed in the simulated instrument's beam, as a transmittance curve.
struct TSampleSpectrum {
    std::vector<double> X;  // wavenumbers, cm-1, ascending after loading
    std::vector<double> T;  // transmittance in percent (0..100+), same length as X
    // Percent transmittance at a wavenumber: linear interpolation; 100 outside the data
    // (an empty spectrum = empty beam = 100 everywhere).
    double TransmittanceAt(double wavenumber) const;
};

// A polystyrene calibration film: baseline near 90-94 %T, the usual bands from 3082 to 540 cm-1,
// sampled every 0.5 cm-1 over 4000..400 cm-1.
TSampleSpectrum BuiltinPolystyrene();
TSampleSpectrum EmptyBeam();

// A KBr pellet holding `quartzMg` mg of quartz: the pellet's own gently
// sloping baseline and the quartz bands (the 798/779 cm-1 doublet, 694 cm-1
// and the strong Si-O bands near 1084 and 460 cm-1), each with an absorbance
// in proportion to the quartz amount. 0 gives the plain pellet.
inline constexpr double kMaxQuartzMg = 20.0;
TSampleSpectrum BuiltinQuartzPellet(double quartzMg);

// "quartz:MG" with MG a number from 0 to kMaxQuartzMg: true and the amount.
// False for any other text; `error` is set when the text is "quartz" or
// starts with "quartz:" but the amount is missing or out of range.
bool ParseQuartzSample(const std::string& source, double& quartzMg, std::string& error);

// Reference materials of the simulator's own, each about a milligram in a KBr pellet on the
// quartz pellet's baseline, so that library search and the identity test can be tried on spectra
// of known make-up. Their main bands (cm-1), each list opening with the deepest valley:
//   "calcite"    CaCO3: 1425 (very strong, broad), 876, 712 (sharp); weak 1795, 2512
//   "gypsum"     CaSO4.2H2O: 1120 (very strong, over 1140-1100), 3405 and 3545 (OH), 669, 602,
//                1620 and 1685 (H2O bends)
//   "kaolinite"  1008, 1032, 1100 (Si-O), 913 and 937 (Al-OH), 539, 470, 430, the sharp OH bands
//                3695, 3669, 3652, 3620 and the 795/755 doublet
// True and the spectrum when `name` is one of these names exactly, else false.
bool BuiltinReferenceMaterial(std::string_view name, TSampleSpectrum& out);

// A mixture, "A:F,B:G,...": each part a sample text of its own (a built-in name, "quartz:MG",
// "empty" or a file; no ',' in it) and, after its last ':', the fraction (0 to kMaxMixtureFraction)
// of it in the beam. The parts are mixed as one pellet holding them in those proportions would be:
// their absorbances add, each times its fraction (Beer-Lambert), so fractions that sum to 1 keep the
// pellet's own baseline. Any sample text holding a ',' is read as a mixture.
inline constexpr std::size_t kMaxMixtureParts = 8;
inline constexpr double kMaxMixtureFraction = 10.0;
struct TMixturePart {
    std::string Source;
    double Fraction = 0.0;
};
// The parts of a mixture text; false with the reason for a text that is no mixture of this form.
bool ParseSampleMixture(const std::string& source, std::vector<TMixturePart>& parts, std::string& error);
// The mixture of loaded parts (spectrum, fraction) over the instrument's whole range.
TSampleSpectrum MixSamples(const std::vector<std::pair<TSampleSpectrum, double>>& parts);

// Limits on what a sample file may hold, those of the open formats' readers; anything larger is
// refused before it is stored.
inline constexpr std::size_t kMaxSampleFileBytes = MaxTextFileBytes;
inline constexpr std::size_t kMaxSamplePoints = MaxSpectrumPoints;

// Reads a two-column text file or a JCAMP-DX file; on failure returns false and a message naming the line.
//
// Two-column text: wavenumber and transmittance per line, separated by blanks, tabs, commas or
// semicolons. Commas are decimal commas on a line that uses tabs or semicolons and has no '.'.
// Blank lines and lines starting with '#' or ';' are skipped anywhere; lines whose first field is not a
// number are taken as headers before the first data line and are errors after it. When every
// transmittance lies within -0.05..1.5 the column holds fractions and is scaled to percent.
//
// JCAMP-DX (the file's first line starts with "##"), read by the open formats' reader (formats/Jcamp.h)
// and held to its rules: blocks closed by ##END=, the first infrared spectrum of the file (the parts
// of a scan written as a compound file joined); ##XYDATA=(X++(Y..Y)) in plain numbers or compressed
// (SQZ/DIF/DUP) with ##FIRSTX, ##LASTX, ##NPOINTS (the count must match exactly), ##XFACTOR,
// ##YFACTOR; or ##PEAK TABLE= / ##XYPOINTS=(XY..XY) in plain numbers, each point kept at its own
// abscissa. Abscissas in 1/CM (also when no unit is given), micrometres or nanometres. Ordinates in
// TRANSMITTANCE (fraction, or percent when some value exceeds 1.5, or when the unit says percent),
// ABSORBANCE, or no unit (taken as transmittance); missing values ('?') are refused.
//
// Both: abscissas may rise or fall but must be monotonic (a repeated abscissa is averaged);
// transmittances must lie within -10..1000 % and are clipped at 0; the data must reach into the
// instrument's 400..4000 cm-1.
bool LoadSampleSpectrum(const std::string& path, TSampleSpectrum& out, std::string& error);

// The same reader on text already in memory (the message then starts with "line N:").
bool ParseSampleSpectrum(std::string_view text, TSampleSpectrum& out, std::string& error);
