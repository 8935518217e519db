/*
 * Turns fault texts of the form "KIND[:ARG]" into a TSimFault, turns a fault back into text, and
 * supplies the help listing. Parse and ToString both walk the one Names table, which holds for
 * each kind its name, whether it takes an argument, the argument's default and its inclusive
 * limits. A kind with no row, such as None, is never matched by Parse and prints as "none".
 */
#include "sim/SimFault.h"

#include <charconv>

namespace {

// One row per named fault. When TakesArg is false, any ":ARG" is refused; otherwise DefaultArg
// applies when no argument is given, and MinArg..MaxArg is the inclusive range an argument must
// fall in.
struct TFaultName {
    TSimFaultKind Kind;
    const char* Name;
    bool TakesArg;
    int DefaultArg;
    int MinArg;
    int MaxArg;
};

// Pauses are capped at ten minutes and drops at a megabyte: enough for any
// time-out under test, small enough that a typo cannot wedge a test run.
constexpr TFaultName Names[] = {
    {TSimFaultKind::Silent, "silent", false, 0, 0, 0},
    {TSimFaultKind::WrongEcho, "wrong-echo", false, 0, 0, 0},
    {TSimFaultKind::EchoOnly, "echo-only", false, 0, 0, 0},
    {TSimFaultKind::ShortTail, "short-tail", false, 0, 0, 0},
    {TSimFaultKind::BadTail, "bad-tail", false, 0, 0, 0},
    {TSimFaultKind::Pause, "pause", true, 3000, 0, 600000},
    {TSimFaultKind::StreamPause, "stream-pause", true, 3000, 0, 600000},
    {TSimFaultKind::ScanPause, "scan-pause", true, 3000, 0, 600000},
    {TSimFaultKind::StepPause, "step-pause", true, 3000, 0, 600000},
    {TSimFaultKind::Drop, "drop", true, 1, 1, 1 << 20},
    {TSimFaultKind::Garbage, "garbage", false, 0, 0, 0},
    {TSimFaultKind::Hangup, "hangup", false, 0, 0, 0},
    // Far beyond any tolerance a wavenumber test sets, yet short of moving a
    // band past its neighbours.
    {TSimFaultKind::WavenumberOffset, "wavenumber-offset", true, 2, -20, 20},
};

// The message is written only when the caller passed a place for it; returning false lets callers
// write "return Fail(...)".
bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

}  // namespace

bool TSimFault::Parse(const std::string& text, TSimFault& out, std::string* error)
{
    // Both spellings give a default-constructed fault, which is Kind None with Arg 0.
    if (text.empty() || text == "none") {
        out = TSimFault{};
        return true;
    }
    // With no colon, substr up to npos takes the whole text as the name: "pause:500" gives name
    // "pause" and argument "500", while "pause" alone gives the default of 3000.
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    for (const TFaultName& n : Names) {
        if (name != n.Name)
            continue;
        TSimFault f{n.Kind, n.DefaultArg};
        if (colon != std::string::npos) {
            if (!n.TakesArg)
                return Fail(error, "fault '" + name + "' takes no argument");
            const std::string arg = text.substr(colon + 1);
            int v = 0;
            // from_chars accepts a leading '-' but no '+' or spaces. The end check refuses
            // trailing text such as "500ms", and the empty check catches "pause:".
            const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), v);
            if (arg.empty() || ec != std::errc{} || end != arg.data() + arg.size())
                return Fail(error, "fault '" + name + "': '" + arg + "' is not a whole number");
            // For example, "wavenumber-offset:-25" fails here because that row's limits are
            // -20..20.
            if (v < n.MinArg || v > n.MaxArg)
                return Fail(error, "fault '" + name + "': " + arg + " is outside " +
                                       std::to_string(n.MinArg) + ".." + std::to_string(n.MaxArg));
            f.Arg = v;
        }
        // `out` is written only here and for "none", so a failed parse leaves it untouched.
        out = f;
        return true;
    }
    return Fail(error, "unknown fault '" + name + "' (see --help)");
}

std::string TSimFault::ToString() const
{
    // Only kinds that take an argument print it, e.g. "drop:1"; a kind found in no row falls
    // through to "none".
    for (const TFaultName& n : Names)
        if (n.Kind == Kind)
            return n.TakesArg ? std::string(n.Name) + ":" + std::to_string(Arg) : std::string(n.Name);
    return "none";
}

const char* TSimFault::Help()
{
    return "  silent            no answer at all\n"
           "  wrong-echo        the command code comes back altered\n"
           "  echo-only         the command code is echoed, nothing follows\n"
           "  short-tail        tails end after D0 D0, without the result byte\n"
           "  bad-tail          tails read D0 D1 <result>\n"
           "  pause[:MS]        MS ms (default 3000) of silence before each reply\n"
           "  stream-pause[:MS] MS ms (default 3000) of silence in the middle of each sample stream\n"
           "                    (scan, time drive, one-point acquisition)\n"
           "  scan-pause[:MS]   the same in scan and time-drive streams only, so that the\n"
           "                    one-point acquisitions around a scan stay healthy\n"
           "  step-pause[:MS]   MS ms (default 3000) of silence in the middle of each motor step stream\n"
           "  drop[:N]          N bytes (default 1) vanish from the middle of each reply or stream\n"
           "  garbage           stray bytes, a lone result code among them, inside step streams\n"
           "  hangup            the next command closes the pseudo-terminal\n"
           "  wavenumber-offset[:CM]  every band of the sample CM cm-1 (default 2, -20..20) higher\n"
           "A fault holds until replaced; 'none' clears it.\n";
}
