#include "solvers/MatrixFileWritting.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Oxlume {

namespace {

typedef std::complex<double> ComplexType;

// 2*pi rounded to the nearest double: reports divide the angular frequency by it.
constexpr double TwoPi = 6.283185307179586;

// Little-endian encoding, whatever the host's byte order.
void PutInt32(std::string& buffer, std::int32_t value)
{
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        buffer.push_back(static_cast<char>((bits >> (8 * k)) & 0xFFu));
}

void PutDouble(std::string& buffer, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 8; ++k)
        buffer.push_back(static_cast<char>((bits >> (8 * k)) & 0xFFu));
}

double GetDouble(unsigned char const* bytes)
{
    std::uint64_t bits = 0;
    for (int k = 7; k >= 0; --k)
        bits = (bits << 8) | bytes[k];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

[[noreturn]] void ThrowFileError(std::string const& action, char const* fileName)
{
    throw std::runtime_error(action + " \"" + fileName + "\"");
}

// A binary output file written through a buffer; every failure raises an error naming the file.
class BinaryWriter {
public:
    explicit BinaryWriter(char const* fileName) : mName(fileName), mFile(fileName, std::ios::binary | std::ios::trunc)
    {
        if (!mFile)
            ThrowFileError("cannot open for writing", mName);
        mBuffer.reserve(BufferSize + 64);
    }

    std::string& Buffer() { return mBuffer; }

    void FlushIfFull()
    {
        if (mBuffer.size() >= BufferSize)
            Flush();
    }

    void Close()
    {
        Flush();
        mFile.close();
        if (!mFile)
            ThrowFileError("cannot write", mName);
    }

private:
    static constexpr std::size_t BufferSize = 1 << 20;

    void Flush()
    {
        mFile.write(mBuffer.data(), static_cast<std::streamsize>(mBuffer.size()));
        mBuffer.clear();
        if (!mFile)
            ThrowFileError("cannot write", mName);
    }

    char const* mName;
    std::ofstream mFile;
    std::string mBuffer;
};

void WriteComplexVector(BinaryWriter& file, std::vector<ComplexType> const& values)
{
    for (ComplexType const& value : values) {
        PutDouble(file.Buffer(), value.real());
        PutDouble(file.Buffer(), value.imag());
        file.FlushIfFull();
    }
}

// Writes "vector_Xo.dat"; false when the file cannot be created.
bool WriteRestartFile(std::vector<ComplexType> const& x, bool report)
{
    char const* const name = "vector_Xo.dat";
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    if (report)
        std::cout << "Writing results vector in file..." << std::endl;
    std::string buffer;
    buffer.reserve(16 * x.size());
    for (ComplexType const& value : x) {
        PutDouble(buffer, value.real());
        PutDouble(buffer, value.imag());
    }
    file.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    file.close();
    if (report)
        std::cout << "Done." << std::endl << std::endl;
    return true;
}

double Frequency(double w)
{
    return w / TwoPi;
}

// A number as the standard stream writes a double by default (six significant digits).
std::string DefaultNumber(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string ReportFileName(char const* prefix, double number)
{
    return prefix + DefaultNumber(number) + ".dat";
}

// Element `index` of a region's integral vector; a missing region or element counts as zero.
ComplexType Integral(IntegralMapType const& map, double key, std::size_t index)
{
    IntegralMapType::const_iterator found = map.find(key);
    if (found == map.end() || index >= found->second.size())
        return ComplexType(0.0, 0.0);
    return found->second[index];
}

double Measure(MeasureMapType const& map, double key)
{
    MeasureMapType::const_iterator found = map.find(key);
    return found == map.end() ? 0.0 : found->second;
}

// Collects the report files that could not be written and raises one error naming them all, after
// every other file of the call has been written.
class ReportFailures {
public:
    void Add(std::string const& name)
    {
        if (!mNames.empty())
            mNames += ", ";
        mNames += "\"" + name + "\"";
    }

    void ThrowIfAny() const
    {
        if (!mNames.empty())
            throw std::runtime_error("cannot write report file " + mNames);
    }

private:
    std::string mNames;
};

bool WriteTextFile(std::string const& name, std::string const& text, bool append)
{
    std::ofstream file(name.c_str(), append ? std::ios::app : std::ios::trunc);
    if (!file)
        return false;
    file << text;
    file.close();
    return !file.fail();
}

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

void WriteIntegralHeaders(IntegralMapType const& E, char const* filePrefix, char const* columnPrefix)
{
    ReportFailures failures;
    for (IntegralMapType::const_iterator it = E.begin(); it != E.end(); ++it) {
        std::string const baseName = filePrefix + DefaultNumber(it->first);
        std::string const name = baseName + ".dat";
        if (!WriteTextFile(name, IntegralHeader(baseName, columnPrefix), false))
            failures.Add(name);
    }
    failures.ThrowIfAny();
}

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
    for (IntegralMapType::const_iterator it = E.begin(); it != E.end(); ++it) {
        std::ostringstream rows;
        rows << std::scientific;
        IntegralRow(rows, f, E, it->first);
        IntegralRow(rows, f, H, it->first);
        IntegralRow(rows, f, J, it->first);
        std::string const name = ReportFileName(filePrefix, it->first);
        if (!WriteTextFile(name, rows.str(), true))
            failures.Add(name);
    }
    failures.ThrowIfAny();
    std::cout << "Done." << std::endl << std::endl;
}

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
        out << (volume ? "Volume [" : "Surface [") << key << "]: " << Measure(measures, key)
            << (volume ? " m^3" : " m^2") << std::endl
            << std::endl;
        out << "Frequency : " << f << " Hz" << std::endl << std::endl;
        PrintIntegralLines(out, label, "E", E, key);
        out << std::endl;
        PrintIntegralLines(out, label, "H", H, key);
        out << std::endl;
        PrintIntegralLines(out, label, "J", J, key);
        out << std::endl;
        out << label << "(|E|) = " << std::abs(Integral(E, key, 4)) << std::endl;
        out << label << "(|H|) = " << std::abs(Integral(H, key, 4)) << std::endl;
        out << label << "(|J|) = " << std::abs(Integral(J, key, 4)) << std::endl;
        out << std::endl;
        out << label << "(|E|^2) = " << std::abs(Integral(E, key, 3)) << std::endl;
        out << label << "(|H|^2) = " << std::abs(Integral(H, key, 3)) << std::endl;
        out << label << "(|J|^2) = " << std::abs(Integral(J, key, 3)) << std::endl;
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

void WriteMatrixInFile(CSRMatrix<std::complex<double> > const& A)
{
    std::cout << "Writing sparse matrix in file..." << std::endl;
    BinaryWriter indices("Matrix_A_int.bin");
    BinaryWriter values("Matrix_A_cmplx.bin");
    auto const& rows = A.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (auto const& entry : rows[i]) {
            PutInt32(indices.Buffer(), static_cast<std::int32_t>(i + 1));
            PutInt32(indices.Buffer(), static_cast<std::int32_t>(entry.first + 1));
            PutDouble(values.Buffer(), entry.second.real());
            PutDouble(values.Buffer(), entry.second.imag());
            indices.FlushIfFull();
            values.FlushIfFull();
        }
    }
    indices.Close();
    values.Close();
    std::cout << "Done." << std::endl << std::endl;
}

void WriteVectorInFile(std::vector<std::complex<double> > const& b)
{
    std::cout << "Writing dense vector in file..." << std::endl;
    BinaryWriter file("Vector_b.bin");
    WriteComplexVector(file, b);
    file.Close();
    std::cout << "Done." << std::endl << std::endl;
}

void ReadVectorFromFile(std::vector<std::complex<double> >& x)
{
    char const* const name = "Vector_x.dat";
    std::cout << "Reading dense vector from file..." << std::endl;
    std::ifstream file(name);
    if (!file)
        ThrowFileError("cannot open", name);
    std::vector<ComplexType> values;
    values.reserve(x.size());
    double re, im;
    while (values.size() < x.size() && file >> re >> im)
        values.push_back(ComplexType(re, im));
    if (values.size() < x.size()) {
        std::ostringstream text;
        text << "\"" << name << "\" holds " << values.size() << " complex values, " << x.size() << " needed";
        throw std::runtime_error(text.str());
    }
    x.assign(values.begin(), values.end());
    std::cout << "Done." << std::endl << std::endl;
}

void ReadInitialGuess(std::vector<std::complex<double> >& x)
{
    std::ifstream file("vector_Xo.dat", std::ios::binary);
    if (!file)
        return;
    std::cout << "Reading initial guess from file..." << std::endl;
    unsigned char record[16];
    for (std::size_t i = 0; i < x.size(); ++i) {
        file.read(reinterpret_cast<char*>(record), sizeof record);
        if (file.gcount() != static_cast<std::streamsize>(sizeof record))
            break;
        x[i] = ComplexType(GetDouble(record), GetDouble(record + 8));
    }
    std::cout << "Done." << std::endl << std::endl;
}

void WriteResultsInFile(std::vector<std::complex<double> > const& x)
{
    WriteRestartFile(x, true);
}

void WriteStepResultsInFile(std::vector<std::complex<double> > const& x)
{
    WriteRestartFile(x, false);
}

void WriteInSolvedFile(int flag)
{
    char const* const name = "IsSolved.dat";
    std::ofstream file(name, std::ios::trunc);
    if (!file)
        ThrowFileError("cannot open for writing", name);
    file << flag << '\n';
    file.close();
    if (file.fail())
        ThrowFileError("cannot write", name);
}

int ReadInSolvedFile()
{
    std::ifstream file("IsSolved.dat");
    if (!file)
        return 0;
    int flag = 0;
    if (!(file >> flag))
        return 0;
    return flag;
}

void ReadInfoSolverFromFile()
{
    std::ifstream file("info_solver.dat");
    std::string word;
    while (file && file >> word) {
        if (word == "ENDL")
            std::cout << std::endl;
        else
            std::cout << word << " ";
    }
    std::cout << std::endl;
}

void ReadExternalPathFromFile(String caseName, String& command)
{
    std::string const name = caseName + "-4.dat";
    std::ifstream file(name.c_str());
    std::string word;
    while (file && file >> word) {
        command += word;
        command += " ";
    }
}

void PrintSijParameters(ScatteringMapType const& s, double w)
{
    std::ostream& out = std::cout;
    out << "Frequency : " << Frequency(w) << std::endl;
    double energy = 0.0;
    for (ScatteringMapType::const_iterator it = s.begin(); it != s.end(); ++it) {
        double const modulus = std::abs(it->second);
        out << (it->first == 0.0 ? "Reflection  (" : "Transmision (") << it->first << "): "
            << "(" << 20.0 * std::log10(modulus) << " dB) " << modulus << "  " << std::arg(it->second) << std::endl;
        energy += modulus * modulus;
    }
    out << "Energy: " << energy << std::endl << std::endl;
}

void WriteSijHeaderFiles(ScatteringMapType const& s)
{
    ReportFailures failures;
    for (ScatteringMapType::const_iterator it = s.begin(); it != s.end(); ++it) {
        std::string const baseName = "S1" + DefaultNumber(it->first + 1.0);
        std::string const name = baseName + ".dat";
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
        row << std::scientific << f << "    " << 20.0 * std::log10(modulus) << "    " << modulus << "    "
            << std::arg(it->second) << '\n';
        std::string const name = ReportFileName("S1", it->first + 1.0);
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
    WriteIntegralHeaders(E, "Surf", "si");
}

void WriteSurfiInFiles(IntegralMapType const& E, IntegralMapType const& H, IntegralMapType const& J, double w)
{
    WriteIntegralRows(E, H, J, w, "Surf", "Writing SurfIntegrals in files...");
}

} // namespace Oxlume
