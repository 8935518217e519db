#pragma once
// Files into the archive: every spectrum a file the program reads holds
// (its own spectrum files, JCAMP-DX, CSV, SPC), with the file's path and the
// SHA-256 of its bytes, into the archive and, when asked, into a library.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/Archive.h"

// The SHA-256 of a file's bytes, hexadecimal; false with the reason when it
// cannot be read.
bool Sha256OfFile(const std::string& path, std::string& hex, std::string& error);

struct TArchivedSpectrum {
    int64_t Id = 0;
    std::string Name;
};

// Archives every spectrum of the file (`library` 0: into no library). The
// file is read whole before anything is stored; a file that cannot be read
// stores nothing and gives the reader's reason.
bool ArchiveFile(TArchive& archive, const std::string& path, const TArchiveSource& where, int64_t library,
                 std::vector<TArchivedSpectrum>& out, std::string& error);

// The names of the files in a folder that ArchiveFile takes (.ir, .jdx,
// .dx, .jcamp, .csv, .spc, any case), sorted; false when the folder cannot be read.
bool ArchivableFiles(const std::string& folder, std::vector<std::string>& paths, std::string& error);
