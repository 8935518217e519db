/*
 * Reads a whole file into a string as raw bytes, with no decoding. It refuses folders, anything
 * that exists but is not a regular file, and any file over MaxTextFileBytes, each with a message
 * naming the path.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "fileio/RegularFile.h"
#include "formats/Jcamp.h"

bool ReadTextFile(const std::string& path, std::string& text, std::string& error)
{
    struct stat st {};
    // A failed stat falls through. A missing file then also fails the access check and is reported
    // by the open below as "cannot open".
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = path + ": is a folder, not a file";
        return false;
    }
    // A FIFO would keep the open waiting for a writer, a device never end.
    if (::access(path.c_str(), F_OK) == 0 && !IsRegularFile(path)) {
        error = path + ": not a regular file, not read";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the file";
        return false;
    }
    in.seekg(0, std::ios::end);
    // The size comes from seeking to the end. A failed tellg gives -1, which is refused here
    // before any buffer is allocated.
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<unsigned long long>(size) > MaxTextFileBytes) {
        error = path + ": larger than " + std::to_string(MaxTextFileBytes >> 20) + " MiB, not read";
        return false;
    }
    in.seekg(0);
    text.assign(static_cast<std::size_t>(size), '\0');
    // An empty file skips the read and returns true with empty text.
    if (size > 0 && !in.read(text.data(), size)) {
        error = path + ": read error";
        return false;
    }
    return true;
}
