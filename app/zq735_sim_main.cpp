// zq735-sim: the simulated instrument on a pseudo-terminal. Prints the device
// path to open on its first line, then serves until SIGTERM/SIGINT, until
// --seconds run out, or until a hangup fault closes the line.

#include <pthread.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "sim/SimFault.h"
#include "sim/SimPtyHost.h"

namespace {

void PrintHelp()
{
    std::printf(
        "Usage: zq735-sim [options]\n"
        "Serves a simulated ZQ735 instrument on a pseudo-terminal and prints its device path.\n"
        "\n"
        "  --speed FACTOR       run FACTOR times faster than the 960 bytes/s link (default 1)\n"
        "  --seed N             seed of the power-on motor positions and of the noise (default 1)\n"
        "  --noise LEVEL        detector noise, counts RMS per sample (default 0)\n"
        "  --sample FILE|empty|quartz:MG|calcite|gypsum|kaolinite\n"
        "                       the sample in the beam: a transmittance file, nothing, a KBr pellet\n"
        "                       with MG mg of quartz, or a reference material in a KBr pellet\n"
        "                       (default: polystyrene film); these names win over files, so a\n"
        "                       file called like one is given as ./NAME\n"
        "  --fault KIND[:ARG]   misbehave as below\n"
        "  --seconds N          stop after N seconds (default: run until terminated)\n"
        "  --help               this text\n"
        "\n"
        "Faults:\n%s",
        TSimFault::Help());
}

// Prints the message and the hint on stderr and returns 2, the exit status main gives for every
// bad command line; a failed start returns 1 instead.
int BadUsage(const std::string& text)
{
    std::fprintf(stderr, "zq735-sim: %s\nTry 'zq735-sim --help'.\n", text.c_str());
    return 2;
}

// Accepts only a whole string that is one finite number: "2.5" and "1e3" pass, "" and "2x" fail
// the checks, and "inf" parses but fails std::isfinite. from_chars takes no leading spaces or plus
// sign.
bool ParseDouble(const std::string& s, double& v)
{
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc{} && end == s.data() + s.size() && std::isfinite(v);
}

// Applies the same whole-string rule to a 32-bit unsigned value: "-1" has no digits to parse and
// "4294967296" ends with result_out_of_range, so both are refused.
bool ParseUnsigned(const std::string& s, uint32_t& v)
{
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc{} && end == s.data() + s.size();
}

}  // namespace

int main(int argc, char** argv)
{
    TSimOptions options;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        // Splits "--speed=4" into the option "--speed" and the value "4". Only words starting with
        // "--" are split, so "-h=x" stays one unknown word.
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            inlineValue = true;
        }
        if (arg == "--help" || arg == "-h") {
            if (inlineValue)
                return BadUsage("--help takes no value");
            PrintHelp();
            return 0;
        }
        // Checked before any value is taken, so an unknown word is reported as such and never
        // swallows the next argument.
        const bool known = arg == "--speed" || arg == "--seed" || arg == "--noise" || arg == "--sample" ||
                           arg == "--fault" || arg == "--seconds";
        if (!known)
            return BadUsage("unknown option '" + arg + "'");
        // Without '=' the next argument is the value whatever it looks like: "--seed --noise"
        // gives "--noise" to --seed, which then fails to parse. Repeated options overwrite each
        // other, so the last one wins.
        if (!inlineValue) {
            if (i + 1 >= argc)
                return BadUsage(arg + " needs a value");
            value = argv[++i];
        }
        if (arg == "--speed") {
            if (!ParseDouble(value, options.Speed) || options.Speed <= 0 || options.Speed > 1e6)
                return BadUsage("--speed wants a factor above 0 and at most 1000000, not '" + value + "'");
        } else if (arg == "--seed") {
            if (!ParseUnsigned(value, options.Seed))
                return BadUsage("--seed wants a whole number from 0 to 4294967295, not '" + value + "'");
        } else if (arg == "--noise") {
            if (!ParseDouble(value, options.Noise) || options.Noise < 0 || options.Noise > 30000)
                return BadUsage("--noise wants a level from 0 to 30000, not '" + value + "'");
        } else if (arg == "--sample") {
            if (value.empty())
                return BadUsage("--sample wants a file name or a built-in sample's name");
            // The sample is loaded here only to refuse a bad name or file before anything starts;
            // the loaded spectrum is dropped and only the name is kept. "empty" is never loaded.
            TSampleSpectrum probe;
            std::string error;
            if (value != "empty" && !TSimPtyHost::LoadSample(value, probe, error))
                return BadUsage("--sample: " + error);
            options.SampleFile = value;
        } else if (arg == "--fault") {
            std::string error;
            // Likewise parsed only as a check; the text itself is passed on.
            TSimFault f;
            if (!TSimFault::Parse(value, f, &error))
                return BadUsage(error);
            options.Fault = value;
        } else if (arg == "--seconds") {
            // seconds stays 0 when this option is absent, and the loop below reads 0 as no limit.
            if (!ParseDouble(value, seconds) || seconds <= 0)
                return BadUsage("--seconds wants a time above 0, not '" + value + "'");
        }
    }

    // Block the ending signals before the serving thread exists, so that it
    // inherits the mask and only this thread takes them, in sigtimedwait.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    TSimPtyHost host(options);
    std::string error;
    if (!host.Start(&error)) {
        std::fprintf(stderr, "zq735-sim: %s\n", error.c_str());
        return 1;
    }
    // The path alone goes to stdout and is flushed at once, because stdout into a pipe is fully
    // buffered and a reader waiting for the first line would otherwise wait.
    std::printf("%s\n", host.DevicePath().c_str());
    std::fflush(stdout);

    // Computed even without --seconds; seconds is then 0 and the check in the loop never uses it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (host.Serving()) {
        if (seconds > 0 && std::chrono::steady_clock::now() >= until)
            break;
        // Each wait lasts at most 0.2 s, so a hangup seen by Serving() or the deadline ends the
        // loop within that time.
        const timespec slice{0, 200 * 1000 * 1000};
        // Returns the number of a pending ending signal and consumes it; a timeout or interruption
        // gives -1 and the loop goes round again.
        if (sigtimedwait(&ending, nullptr, &slice) > 0)
            break;
    }
    // Read before Stop: after a signal or the deadline the host is still serving at this point, so
    // false means it had stopped on its own.
    const bool hungUp = !host.Serving();
    host.Stop();
    if (hungUp)
        std::fprintf(stderr, "zq735-sim: the line was hung up\n");
    // A signal, the deadline and a hangup all end with status 0.
    return 0;
}
