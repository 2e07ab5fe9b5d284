// Writes a straight rectangular-waveguide case (see waveguide_case.h).
//
//   waveguide-case PREFIX [a=M] [b=M] [L=M] [nx=N] [ny=N] [nz=N] [order=1..4]
//                  [frequency=HZ | sweep=START:END:STEP] [tolerance=T]
//   waveguide-case --help | -h     (prints the usage and writes nothing)
//
// Lengths in metres, frequencies in Hz. Example, the bundled WR-90 section:
//   waveguide-case examples/wr90/wr90 a=0.02286 b=0.01016 L=0.02 nx=4 ny=2 nz=4 order=3 sweep=8e9:12e9:0.5e9
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/waveguide_case.h"

namespace
{

double ParseNumber(const std::string& key, const std::string& text)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        throw std::invalid_argument("waveguide-case: " + key + " is not a number: " + text);
    // "inf" and "nan" read as numbers, but no size, count or frequency can be one.
    if (!std::isfinite(v))
        throw std::invalid_argument("waveguide-case: " + key + " is not a finite number: " + text);
    return v;
}

// A cell count or order: a whole number that an int holds.
int ParseCount(const std::string& key, const std::string& text)
{
    const double v = ParseNumber(key, text);
    if (v != std::floor(v) || std::fabs(v) > 1e9)
        throw std::invalid_argument("waveguide-case: " + key + " is not a whole number of a sensible size: " +
                                    tirvo_tools::detail::Shown(v));
    return static_cast<int>(v);
}

void PrintUsage(std::ostream& out)
{
    const tirvo_tools::WaveguideCase d;
    out << "usage: waveguide-case PREFIX [a=M] [b=M] [L=M] [nx=N] [ny=N] [nz=N] [order=1..4]\n"
           "                      [frequency=HZ | sweep=START:END:STEP] [tolerance=T]\n"
           "writes PREFIX.dat, PREFIX-1.dat, PREFIX-2.dat and PREFIX-5.dat: an empty rectangular "
           "waveguide with PEC walls\nand a TE10 port at each end. Lengths in metres, frequencies "
           "in Hz (above zero), the solver's tolerance at least 0 and below 1.\nDefaults:\n"
        << "  a=" << d.a << " b=" << d.b << " L=" << d.L << " nx=" << d.nx << " ny=" << d.ny << " nz=" << d.nz
        << " order=" << d.order << " frequency=" << d.frequency << " tolerance=" << d.tolerance << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(std::cerr);
        return 1;
    }
    // "--help" or "-h" anywhere asks for the usage alone; any other argument that begins with '-' is
    // no option of the writer (a prefix such as "--help" would name the files of the case).
    for (int n = 1; n < argc; ++n) {
        const std::string arg = argv[n];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(std::cout);
            return 0;
        }
    }
    for (int n = 1; n < argc; ++n)
        if (argv[n][0] == '-') {
            std::cerr << "waveguide-case: unknown option " << argv[n]
                      << " (options: --help, -h; a PREFIX that begins with '-' can be given as ./" << argv[n]
                      << ")" << std::endl;
            return 1;
        }
    // A file size limit ends the run at the write that passes it, unless the signal is ignored: then
    // the write fails, and the case's partly written files are removed.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        tirvo_tools::WaveguideCase c;
        for (int n = 2; n < argc; ++n) {
            const std::string arg = argv[n];
            const std::size_t eq = arg.find('=');
            if (eq == std::string::npos)
                throw std::invalid_argument("waveguide-case: expected key=value, got " + arg);
            const std::string key = arg.substr(0, eq), value = arg.substr(eq + 1);
            if (key == "a") c.a = ParseNumber(key, value);
            else if (key == "b") c.b = ParseNumber(key, value);
            else if (key == "L") c.L = ParseNumber(key, value);
            else if (key == "nx") c.nx = ParseCount(key, value);
            else if (key == "ny") c.ny = ParseCount(key, value);
            else if (key == "nz") c.nz = ParseCount(key, value);
            else if (key == "order") c.order = ParseCount(key, value);
            else if (key == "tolerance") c.tolerance = ParseNumber(key, value);
            else if (key == "frequency") {
                c.sweep = false;
                c.frequency = ParseNumber(key, value);
            } else if (key == "sweep") {
                const std::size_t c1 = value.find(':'), c2 = value.find(':', c1 == std::string::npos ? c1 : c1 + 1);
                if (c1 == std::string::npos || c2 == std::string::npos)
                    throw std::invalid_argument("waveguide-case: sweep=START:END:STEP expected");
                c.sweep = true;
                c.fStart = ParseNumber(key, value.substr(0, c1));
                c.fEnd = ParseNumber(key, value.substr(c1 + 1, c2 - c1 - 1));
                c.fStep = ParseNumber(key, value.substr(c2 + 1));
            } else
                throw std::invalid_argument("waveguide-case: unknown key " + key);
        }
        tirvo_tools::WriteWaveguideCase(argv[1], c);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 0;
}
