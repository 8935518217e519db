/*
 * Helps the text readers turn file bytes into UTF-8: text that is valid UTF-8 is kept as it is,
 * anything else goes to the GBK converter.
 */
#include "formats/TextLines.h"

#include "text/GbkText.h"

namespace {

// The lead byte sets how many continuation bytes follow: 110xxxxx one, 1110xxxx two, 11110xxx
// three. Each of them must be 10xxxxxx and lie inside the string.
bool ValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        if (c < 0x80)
            n = 0;
        else if ((c >> 5) == 6)
            n = 1;
        else if ((c >> 4) == 14)
            n = 2;
        else if ((c >> 3) == 30)
            n = 3;
        else
            return false;
        // A sequence cut off at the end, such as a lone trailing 0xC3, fails here, so the whole
        // text is taken as GBK.
        for (std::size_t k = 1; k <= n; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += n + 1;
    }
    return true;
}

}  // namespace

std::string FileTextToUtf8(std::string_view s)
{
    return ValidUtf8(s) ? std::string(s) : GbkToUtf8(s);
}

// Only spaces and tabs are trimmed; CR, LF and other whitespace stay.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}
