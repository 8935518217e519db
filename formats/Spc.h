#pragma once
// Galactic SPC, the binary spectrum format nearly every infrared program
// reads and writes, so that spectra from the lab's other instruments come in
// and ours go out.
//
// Reading: the new format (version byte 0x4B, little-endian) with evenly
// spaced abscissas (first, last, count), with one abscissa array for all
// (TXVALS) and multifiles (TMULTI: several ordinate blocks on common
// abscissas, or each with abscissas of its own: TXYXYS); the old format
// (0x4D, 256-byte header, its 32-bit ordinates stored high word first).
// Ordinates are 32-bit floats (exponent 0x80) or 16/32-bit integers scaled
// by 2^(exponent-16) or 2^(exponent-32), the subfile's exponent before the
// file's. The abscissa and ordinate type codes give the spectrum's kind:
// wavenumbers (or wavelengths, turned into wavenumbers) or seconds;
// transmittance (a fraction or percent), absorbance, anything else
// (Kubelka–Munk, arbitrary units) as single-beam energy. The memo and the
// log block's text become the note of the measurement record, the header's
// date its date. Every count and offset in a file is checked against the
// file's size before anything is allocated or read from it; a damaged file
// is refused whole with a message.
//
// Writing: the new format, little-endian, float ordinates; evenly spaced
// abscissas when the points are (within a millionth of the spacing), else an
// abscissa array; several spectra as one multifile, sharing the abscissas
// when they have the same ones, else each with its own; the note as memo (as
// much as fits) and whole in the log block. Transmittance is written as a
// fraction.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/Spectrum.h"

struct TSpcWriteOptions {
    std::string LongDate;  // "YYYY/MM/DD HH:MM:SS", or empty when unknown
};

// False with the reason (Chinese) when the spectra cannot share one file:
// none, or some in seconds and some in wavenumbers, or ordinates of
// different kinds.
bool WriteSpc(const std::vector<TSpectrum>& spectra, const TSpcWriteOptions& options, std::string& bytes,
              std::string& error);

// The most subfiles one file may hold; a file is read whole within
// MaxTextFileBytes.
inline constexpr std::size_t MaxSpcSubfiles = 4096;

// Every subfile as a spectrum, titled `name` (several: `name`-1, -2, ...).
// Nothing is returned unless the whole file is sound.
bool ReadSpc(std::string_view bytes, std::vector<TSpectrum>& out, std::string& error,
             const std::string& name = "SPC");
// The same from a file, titled by its name without folder and extension;
// the message starts with the path.
bool ReadSpcFile(const std::string& path, std::vector<TSpectrum>& out, std::string& error);
