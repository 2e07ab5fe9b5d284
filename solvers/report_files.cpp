// The scattering-parameter and field-integral reports: the console summaries and the report files
// of a frequency sweep.

#include "solvers/MatrixFileWritting.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "core/stop_request.h"

namespace Oxlume {

namespace {

typedef std::complex<double> ComplexType;

// 2*pi rounded to the nearest double: reports divide the angular frequency by it.
constexpr double TwoPi = 6.283185307179586;

// Converts the angular frequency to hertz: w = 2*pi*1e9 rad/s gives 1e9 Hz.
double Frequency(double w)
{
    return w / TwoPi;
}

// The number uses RegionNumberText's default formatting, so prefix "V" and region 3 give "V3.dat",
// and region 2.5 gives "V2.5.dat".
std::string ReportFileName(char const* prefix, double number)
{
    return prefix + RegionNumberText(number) + ".dat";
}

// Element `index` of a region's integral vector; a missing region or element counts as zero.
ComplexType Integral(IntegralMapType const& map, double key, std::size_t index)
{
    IntegralMapType::const_iterator found = map.find(key);
    // A vector shorter than index+1 reads as zero rather than past its end, e.g. element 5 of a
    // five-element vector.
    if (found == map.end() || index >= found->second.size())
        return ComplexType(0.0, 0.0);
    return found->second[index];
}

// A region with no entry has measure 0.
double Measure(MeasureMapType const& map, double key)
{
    MeasureMapType::const_iterator found = map.find(key);
    return found == map.end() ? 0.0 : found->second;
}

// Collects the report files that could not be written and raises one error naming them all, after
// every other file of the call has been written. A file that failed as a stop was asked for (an open
// or a write interrupted as it waited on a named pipe) stops the run at once, before another file
// can wait as well.
class ReportFailures {
public:
    // A pending stop is raised as a StopRequest naming this file instead of being listed;
    // otherwise the name is quoted and joined with commas, e.g. "V1.dat", "V2.dat".
    void Add(std::string const& name)
    {
        if (int const signal = StopSignal())
            throw StopRequest(signal, "while writing the report file \"" + name + "\"");
        if (!mNames.empty())
            mNames += ", ";
        mNames += "\"" + name + "\"";
    }

    // Called once after the loop over all files, so one failure does not keep the later files from
    // being written.
    void ThrowIfAny() const
    {
        if (!mNames.empty())
            throw std::runtime_error("cannot write report file " + mNames);
    }

private:
    // Empty while no file has failed.
    std::string mNames;
};

// Opened by descriptor so that a stop request ends an open that waits (a named pipe that no one reads
// in the file's place), or keeps it from starting; a stop ends a write that waits as well (a named
// pipe whose reader does not read), also one that came between the open and the write.
bool WriteTextFile(std::string const& name, std::string const& text, bool append)
{
    // Headers truncate the file and rows append, so a header call starts a report afresh and each
    // later row call adds lines below it.
    int const descriptor = OpenUnlessStopped(name.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC));
    if (descriptor < 0)
        return false;
    // Ends after the close.
    StopEndsWaitsOn const stopEndsWaits(descriptor);
    bool const written = WriteUnlessStopped(descriptor, text.data(), text.size());
    // Closes even after a failed write; a failed close makes the call fail although every byte was
    // written.
    return close(descriptor) == 0 && written;
}

// Writes a title line, a blank comment line and one column line for each of E, H and J; with
// prefix "vi" the E line names |viEx|, phase_viEx(rad) and so on through vi(|E|^2) and vi(|E|).
std::string IntegralHeader(std::string const& baseName, char const* prefix)
{
    std::ostringstream text;
    text << "# Graf: \"" << baseName << "\"\n";
    text << "#\n";
    for (char const* field : {"E", "H", "J"}) {
        text << "# Freq(Hz)   |" << prefix << field << "x|   phase_" << prefix << field << "x(rad)   |" << prefix
             << field << "y|   phase_" << prefix << field << "y(rad)   |" << prefix << field << "z|   phase_"
             << prefix << field << "z(rad)   " << prefix << "(|" << field << "|^2)   " << prefix << "(|" << field
             << "|)\n";
    }
    return text.str();
}

// Files are made for the keys of E alone; a region present only in H or J gets none. Calling this
// again wipes every row already written.
void WriteIntegralHeaders(IntegralMapType const& E, char const* filePrefix, char const* columnPrefix)
{
    ReportFailures failures;
    for (IntegralMapType::const_iterator it = E.begin(); it != E.end(); ++it) {
        // The name without ".dat" is the title inside the file.
        std::string const baseName = filePrefix + RegionNumberText(it->first);
        std::string const name = baseName + ".dat";
        if (!WriteTextFile(name, IntegralHeader(baseName, columnPrefix), false))
            failures.Add(name);
    }
    failures.ThrowIfAny();
}

// One line of nine numbers: the frequency, the modulus and phase of elements 0 to 2, then the
// moduli of elements 3 and 4, in the order of IntegralHeader's columns.
void IntegralRow(std::ostream& out, double f, IntegralMapType const& map, double key)
{
    char const* const separator = "    ";
    out << f;
    for (std::size_t i = 0; i < 3; ++i) {
        ComplexType const v = Integral(map, key, i);
        out << separator << std::abs(v) << separator << std::arg(v);
    }
    out << separator << std::abs(Integral(map, key, 3)) << separator << std::abs(Integral(map, key, 4)) << '\n';
}

void WriteIntegralRows(IntegralMapType const& E, IntegralMapType const& H, IntegralMapType const& J, double w,
                       char const* filePrefix, char const* message)
{
    std::cout << message << std::endl;
    double const f = Frequency(w);
    ReportFailures failures;
    // Each region gets three appended lines, E then H then J, matching the three header lines.
    for (IntegralMapType::const_iterator it = E.begin(); it != E.end(); ++it) {
        std::ostringstream rows;
        // Scientific notation with the default precision prints 1 GHz as 1.000000e+09.
        rows << std::scientific;
        IntegralRow(rows, f, E, it->first);
        IntegralRow(rows, f, H, it->first);
        IntegralRow(rows, f, J, it->first);
        std::string const name = ReportFileName(filePrefix, it->first);
        if (!WriteTextFile(name, rows.str(), true))
            failures.Add(name);
    }
    // Throws before "Done.", so the console shows it only when every file was written.
    failures.ThrowIfAny();
    std::cout << "Done." << std::endl << std::endl;
}

// Prints each component in polar form, e.g. "intVolEx = 2 * exp( j * 0.5 )".
void PrintIntegralLines(std::ostream& out, char const* label, char const* field, IntegralMapType const& map,
                        double key)
{
    char const* const components[3] = {"x", "y", "z"};
    for (std::size_t i = 0; i < 3; ++i) {
        ComplexType const v = Integral(map, key, i);
        out << label << field << components[i] << " = " << std::abs(v) << " * exp( j * " << std::arg(v) << " )"
            << std::endl;
    }
}

// volume picks the label, the heading and unit (m^3 or m^2), and whether the line from element 5
// of J is added; the measure comes from measures, with 0 for a missing region.
void PrintIntegrals(IntegralMapType const& E, IntegralMapType const& H, IntegralMapType const& J,
                    MeasureMapType const& measures, double w, bool volume)
{
    std::ostream& out = std::cout;
    char const* const hyphens = "------------------------------------------------";
    char const* const label = volume ? "intVol" : "intSurf";
    double const f = Frequency(w);
    for (IntegralMapType::const_iterator it = E.begin(); it != E.end(); ++it) {
        double const key = it->first;
        out << hyphens << std::endl;
        out << (volume ? "Volume [" : "Surface [") << RegionNumberText(key) << "]: " << Measure(measures, key)
            << (volume ? " m^3" : " m^2") << std::endl
            << std::endl;
        out << "Frequency : " << f << " Hz" << std::endl << std::endl;
        PrintIntegralLines(out, label, "E", E, key);
        out << std::endl;
        PrintIntegralLines(out, label, "H", H, key);
        out << std::endl;
        PrintIntegralLines(out, label, "J", J, key);
        out << std::endl;
        // The console lists element 4 before element 3, the reverse of the file columns.
        out << label << "(|E|) = " << std::abs(Integral(E, key, 4)) << std::endl;
        out << label << "(|H|) = " << std::abs(Integral(H, key, 4)) << std::endl;
        out << label << "(|J|) = " << std::abs(Integral(J, key, 4)) << std::endl;
        out << std::endl;
        out << label << "(|E|^2) = " << std::abs(Integral(E, key, 3)) << std::endl;
        out << label << "(|H|^2) = " << std::abs(Integral(H, key, 3)) << std::endl;
        out << label << "(|J|^2) = " << std::abs(Integral(J, key, 3)) << std::endl;
        // Only volume reports read element 5 of J, printed as real and imaginary parts instead of
        // polar form.
        if (volume) {
            // The label carries a Latin-1 middle dot (byte 0xB7).
            ComplexType const power = Integral(J, key, 5);
            out << std::endl;
            out << "intVol(J*"
                   "\xB7"
                   "E) = "
                << power.real() << " + j * " << power.imag() << std::endl;
        }
        out << hyphens << std::endl << std::endl;
    }
}

} // namespace

// Six significant digits by default: 12 prints as "12" and 1234567 as "1.23457e+06".
std::string RegionNumberText(double region)
{
    std::ostringstream text;
    text << region;
    return text.str();
}

// Whole numbers print every digit, so port 1234567 gives "1234567" where RegionNumberText would
// round it.
std::string PortNumberText(double port)
{
    // Fractions, infinities and magnitudes at or past the bound fall back; NaN fails the
    // comparison and falls back as well.
    if (port != std::trunc(port) || !(std::fabs(port) < 9007199254740992.0))
        return RegionNumberText(port);
    std::ostringstream text;
    // Adding 0.0 turns a negative zero into positive zero, so -0.0 prints "0" rather than "-0".
    text << std::fixed << std::setprecision(0) << port + 0.0;
    return text.str();
}

// Keys count from zero while names count from one: key 0 gives "S11.dat", key 1 gives "S12.dat".
std::string ScatteringFileName(double port)
{
    return "S1" + PortNumberText(port + 1.0) + ".dat";
}

// Key 0 is labelled reflection and every other key transmission; the dB value is 20*log10 of the
// modulus, so 0.1 gives -20 dB and 0 gives -inf. Energy sums the squared moduli: 0.6 and 0.8 give
// 1.
void PrintSijParameters(ScatteringMapType const& s, double w)
{
    std::ostream& out = std::cout;
    out << "Frequency : " << Frequency(w) << std::endl;
    double energy = 0.0;
    for (ScatteringMapType::const_iterator it = s.begin(); it != s.end(); ++it) {
        double const modulus = std::abs(it->second);
        out << (it->first == 0.0 ? "Reflection  (" : "Transmision (") << PortNumberText(it->first) << "): "
            << "(" << 20.0 * std::log10(modulus) << " dB) " << modulus << "  " << std::arg(it->second) << std::endl;
        energy += modulus * modulus;
    }
    out << "Energy: " << energy << std::endl << std::endl;
}

// Truncates each file, so this has to come before the first WriteSijInFiles of a sweep.
void WriteSijHeaderFiles(ScatteringMapType const& s)
{
    ReportFailures failures;
    for (ScatteringMapType::const_iterator it = s.begin(); it != s.end(); ++it) {
        std::string const name = ScatteringFileName(it->first);
        // Drops the four characters of ".dat": "S11.dat" becomes "S11".
        std::string const baseName = name.substr(0, name.size() - 4);
        std::string const header = "# Graf: \"" + baseName + "\"\n#\n# X: \"Freq (Hz)\" Y: \"" + baseName +
                                   "(dB)\"   |Sij|   phase(rad)\n";
        if (!WriteTextFile(name, header, false))
            failures.Add(name);
    }
    failures.ThrowIfAny();
}

void WriteSijInFiles(ScatteringMapType const& s, double w)
{
    std::cout << "Writing Sij in files..." << std::endl;
    double const f = Frequency(w);
    ReportFailures failures;
    for (ScatteringMapType::const_iterator it = s.begin(); it != s.end(); ++it) {
        double const modulus = std::abs(it->second);
        std::ostringstream row;
        // Columns match the header: frequency, dB, modulus, phase.
        row << std::scientific << f << "    " << 20.0 * std::log10(modulus) << "    " << modulus << "    "
            << std::arg(it->second) << '\n';
        std::string const name = ScatteringFileName(it->first);
        if (!WriteTextFile(name, row.str(), true))
            failures.Add(name);
    }
    failures.ThrowIfAny();
    std::cout << "Done." << std::endl << std::endl;
}

void PrintViParameters(IntegralMapType const& E, IntegralMapType const& H, IntegralMapType const& J,
                       MeasureMapType const& volumes, double w)
{
    PrintIntegrals(E, H, J, volumes, w, true);
}

// Region 2 gets "V2.dat" with columns |viEx| through vi(|J|).
void WriteViHeaderFiles(IntegralMapType const& E)
{
    WriteIntegralHeaders(E, "V", "vi");
}

void WriteViInFiles(IntegralMapType const& E, IntegralMapType const& H, IntegralMapType const& J, double w)
{
    WriteIntegralRows(E, H, J, w, "V", "Writing Vi in files...");
}

void PrintSurfiParameters(IntegralMapType const& E, IntegralMapType const& H, IntegralMapType const& J,
                          MeasureMapType const& areas, double w)
{
    PrintIntegrals(E, H, J, areas, w, false);
}

void WriteSurfiHeaderFiles(IntegralMapType const& E)
{
    // Surface files use prefix "Surf" and columns "si", e.g. "Surf4.dat".
    WriteIntegralHeaders(E, "Surf", "si");
}

void WriteSurfiInFiles(IntegralMapType const& E, IntegralMapType const& H, IntegralMapType const& J, double w)
{
    WriteIntegralRows(E, H, J, w, "Surf", "Writing SurfIntegrals in files...");
}

} // namespace Oxlume
