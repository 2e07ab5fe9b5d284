#include "solvers/MatrixFileWritting.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Digest of a sequence of 8-byte words (every exchange record is a whole number of them). Each
// step is a bijection of the running value for a given word, so a change of any one word always
// changes the digest.
class WordDigest {
public:
    void Add(char const* data, std::size_t size)
    {
        for (std::size_t k = 0; k + 8 <= size; k += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + k, sizeof word);
            mValue = (((mValue << 31) | (mValue >> 33)) ^ word) * 0x9E3779B97F4A7C15ull;
        }
    }
    std::uint64_t Value() const { return mValue; }

private:
    std::uint64_t mValue = 0x243F6A8885A308D3ull;
};

std::uint64_t CombinedDigest(WordDigest const& indices, WordDigest const& values)
{
    return indices.Value() ^ (values.Value() * 0xC2B2AE3D27D4EB4Full + 0x165667B19E3779F9ull);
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
    WordDigest const& Digest() const { return mDigest; }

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
        mDigest.Add(mBuffer.data(), mBuffer.size());
        mFile.write(mBuffer.data(), static_cast<std::streamsize>(mBuffer.size()));
        mBuffer.clear();
        if (!mFile)
            ThrowFileError("cannot write", mName);
    }

    char const* mName;
    std::ofstream mFile;
    std::string mBuffer;
    WordDigest mDigest;
};

std::int32_t GetInt32(unsigned char const* bytes)
{
    std::uint32_t bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = (bits << 8) | bytes[k];
    return static_cast<std::int32_t>(bits);
}

// The 2-norm of a complex vector, scaled by its largest component so that the sum of squares
// neither overflows nor underflows; not a number when a component is not, infinite when one is.
double ScaledTwoNorm(std::vector<ComplexType> const& v)
{
    double scale = 0.0;
    for (ComplexType const& value : v)
        for (double part : {value.real(), value.imag()}) {
            if (std::isnan(part))
                return part;
            scale = std::max(scale, std::fabs(part));
        }
    if (scale == 0.0 || std::isinf(scale))
        return scale;
    double sum = 0.0;
    for (ComplexType const& value : v) {
        double const re = value.real() / scale, im = value.imag() / scale;
        sum += re * re + im * im;
    }
    return scale * std::sqrt(sum);
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A word of a text file for a message: quoted, at most 40 characters of it.
std::string QuotedWord(std::string const& word)
{
    return "\"" + (word.size() > 40 ? word.substr(0, 40) + "..." : word) + "\"";
}

// The initial-guess and restart file.
char const* const RestartFileName = "vector_Xo.dat";

// The error of a directory in the place of the file `name`: `action` is "read" or "written".
std::runtime_error DirectoryError(char const* name, char const* action)
{
    return std::runtime_error(std::string("\"") + name + "\" is a directory, not a file: it can't be " + action);
}

// A directory in the place of the file `name` is an error naming it.
void RefuseDirectory(char const* name, char const* action)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(name, ignored))
        throw DirectoryError(name, action);
}

// The content of a text file; false when it cannot be opened (a missing file). A directory of that
// name, or a file that opens but cannot be read, is an error naming it.
bool ReadWholeFile(char const* name, std::string& text)
{
    RefuseDirectory(name, "read");
    std::ifstream file(name, std::ios::binary);
    if (!file)
        return false;
    bool failed = false;
    try {
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (std::exception const&) {
        // The stream's own read error carries no file name.
        failed = true;
    }
    if (failed || file.bad())
        ThrowFileError("cannot read", name);
    return true;
}

void WriteComplexVector(BinaryWriter& file, std::vector<ComplexType> const& values)
{
    for (ComplexType const& value : values) {
        PutDouble(file.Buffer(), value.real());
        PutDouble(file.Buffer(), value.imag());
        file.FlushIfFull();
    }
}

// What is in the place of a file that is not a regular file, for a message.
char const* KindOfFile(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    return "not a regular file";
}

// Anything but a regular file in the place of the restart file is an error naming it: a named pipe
// or a device would hold the run (an open or a read that waits for a writer, a write that waits for
// a reader) or swallow the values. `action` is "read" or "written".
void RefuseNonRegularFile(char const* name, mode_t mode, char const* action)
{
    if (S_ISREG(mode))
        return;
    if (S_ISDIR(mode))
        throw DirectoryError(name, action);
    throw std::runtime_error(std::string("\"") + name + "\" is " + KindOfFile(mode) + ", not a regular file: it can't be " +
                             action);
}

// The restart file opened for reading or, truncated or created, for writing; -1 for a missing file
// to read (a link that leads to no file counts as missing, as its target is what a write makes). The
// type of the file is looked at before it is opened, and the open itself never waits (a named pipe
// put in its place between the two is found on the open descriptor), so that nothing blocks.
int OpenRestartFile(char const* name, bool forWriting)
{
    char const* const action = forWriting ? "written" : "read";
    char const* const failure = forWriting ? "cannot open for writing" : "cannot open";
    struct stat status;
    if (stat(name, &status) == 0)
        RefuseNonRegularFile(name, status.st_mode, action);
    else if (errno != ENOENT)
        ThrowFileError(failure, name);
    else if (!forWriting)
        return -1;
    int const flags = forWriting ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
    int descriptor;
    do
        descriptor = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        if (!forWriting && errno == ENOENT)
            return -1;
        ThrowFileError(failure, name);
    }
    if (fstat(descriptor, &status) != 0) {
        close(descriptor);
        ThrowFileError(failure, name);
    }
    if (!S_ISREG(status.st_mode)) {
        close(descriptor);
        RefuseNonRegularFile(name, status.st_mode, action);
    }
    return descriptor;
}

// A count and its noun, one or many.
std::string Counted(unsigned long long count, char const* one, char const* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Closes a descriptor of the restart file on every way out; Close reports a failed close.
class RestartDescriptor {
public:
    explicit RestartDescriptor(int descriptor) : mDescriptor(descriptor) {}
    ~RestartDescriptor()
    {
        if (mDescriptor >= 0)
            close(mDescriptor);
    }
    RestartDescriptor(RestartDescriptor const&) = delete;
    RestartDescriptor& operator=(RestartDescriptor const&) = delete;
    int Get() const { return mDescriptor; }
    bool Close()
    {
        int const descriptor = mDescriptor;
        mDescriptor = -1;
        return close(descriptor) == 0;
    }

private:
    int mDescriptor;
};

// Reads up to `size` bytes; the number read, short only at the end of the file; -1 for a failed read.
long long ReadFully(int descriptor, unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t const got = read(descriptor, data + done, size - done);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

bool WriteFully(int descriptor, char const* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t const put = write(descriptor, data + done, size - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Writes "vector_Xo.dat"; anything but a regular file in its place, or a file that cannot be created
// or written, is an error naming it.
void WriteRestartFile(std::vector<ComplexType> const& x, bool report)
{
    char const* const name = RestartFileName;
    RestartDescriptor file(OpenRestartFile(name, true));
    if (report)
        std::cout << "Writing results vector in file..." << std::endl;
    std::string buffer;
    buffer.reserve(16 * x.size());
    for (ComplexType const& value : x) {
        PutDouble(buffer, value.real());
        PutDouble(buffer, value.imag());
    }
    bool const written = WriteFully(file.Get(), buffer.data(), buffer.size());
    if (!file.Close() || !written)
        ThrowFileError("cannot write", name);
    if (report)
        std::cout << "Done." << std::endl << std::endl;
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

// A port number as the reports name it: a whole number in all its digits (1000000, not 1e+06), so
// that distinct ports get distinct files and console lines; -0 is port 0. Small numbers read as the
// stream writes them by default.
std::string PortNumberText(double number)
{
    if (number != std::trunc(number) || !(std::fabs(number) < 9007199254740992.0))
        return DefaultNumber(number);
    std::ostringstream text;
    text << std::fixed << std::setprecision(0) << number + 0.0;
    return text.str();
}

// The report file of the port numbered `port`: S1<port + 1>.dat.
std::string ScatteringBaseName(double port)
{
    return "S1" + PortNumberText(port + 1.0);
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

MatrixFilesRecord WriteMatrixInFile(CSRMatrix<std::complex<double> > const& A)
{
    std::cout << "Writing sparse matrix in file..." << std::endl;
    BinaryWriter indices("Matrix_A_int.bin");
    BinaryWriter values("Matrix_A_cmplx.bin");
    MatrixFilesRecord record;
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
        record.entries += rows[i].size();
    }
    indices.Close();
    values.Close();
    record.digest = CombinedDigest(indices.Digest(), values.Digest());
    std::cout << "Done." << std::endl << std::endl;
    return record;
}

ResidualNorms ResidualOfMatrixFiles(MatrixFilesRecord const& written, std::vector<std::complex<double> > const& b,
                                    std::vector<std::complex<double> > const& x)
{
    char const* const indexName = "Matrix_A_int.bin";
    char const* const valueName = "Matrix_A_cmplx.bin";
    if (b.size() != x.size())
        throw std::invalid_argument("ResidualOfMatrixFiles: b and x differ in length");
    std::string const changed = std::string("\"") + indexName + "\" and \"" + valueName +
                                "\" no longer hold the matrix written for the external solver (they were changed "
                                "while it ran), so its solution cannot be checked against the system";
    std::ifstream indexFile(indexName, std::ios::binary);
    if (!indexFile)
        ThrowFileError("cannot open", indexName);
    std::ifstream valueFile(valueName, std::ios::binary);
    if (!valueFile)
        ThrowFileError("cannot open", valueName);

    std::vector<ComplexType> r(b.begin(), b.end());
    std::size_t const n = x.size();
    std::size_t const blockEntries = 1 << 16;
    std::vector<char> indexBlock(8 * blockEntries), valueBlock(16 * blockEntries);
    WordDigest indexDigest, valueDigest;
    std::uint64_t remaining = written.entries;
    while (remaining > 0) {
        std::size_t const count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, blockEntries));
        indexFile.read(indexBlock.data(), static_cast<std::streamsize>(8 * count));
        valueFile.read(valueBlock.data(), static_cast<std::streamsize>(16 * count));
        if (indexFile.gcount() != static_cast<std::streamsize>(8 * count) ||
            valueFile.gcount() != static_cast<std::streamsize>(16 * count))
            throw std::runtime_error(changed);
        indexDigest.Add(indexBlock.data(), 8 * count);
        valueDigest.Add(valueBlock.data(), 16 * count);
        for (std::size_t e = 0; e < count; ++e) {
            unsigned char const* index = reinterpret_cast<unsigned char const*>(indexBlock.data()) + 8 * e;
            unsigned char const* value = reinterpret_cast<unsigned char const*>(valueBlock.data()) + 16 * e;
            std::int64_t const row = GetInt32(index), column = GetInt32(index + 4);
            // Checked before use: the digest can only be compared once the whole file is read.
            if (row < 1 || row > column || column > static_cast<std::int64_t>(n))
                throw std::runtime_error(changed);
            double const re = GetDouble(value), im = GetDouble(value + 8);
            std::size_t const i = static_cast<std::size_t>(row - 1), j = static_cast<std::size_t>(column - 1);
            // Written out, for the usual arithmetic of doubles: an overflow gives an infinite
            // residual (or not a number), which the caller refuses either way.
            r[i] -= ComplexType(re * x[j].real() - im * x[j].imag(), re * x[j].imag() + im * x[j].real());
            if (i != j)
                r[j] -= ComplexType(re * x[i].real() - im * x[i].imag(), re * x[i].imag() + im * x[i].real());
        }
        remaining -= count;
    }
    // Nothing may follow the entries that were written.
    if (indexFile.peek() != std::char_traits<char>::eof() || valueFile.peek() != std::char_traits<char>::eof() ||
        CombinedDigest(indexDigest, valueDigest) != written.digest)
        throw std::runtime_error(changed);
    ResidualNorms norms;
    norms.residual = ScaledTwoNorm(r);
    norms.rhs = ScaledTwoNorm(b);
    return norms;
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
    std::string text;
    if (!ReadWholeFile(name, text))
        ThrowFileError("cannot open", name);
    std::size_t const needed = x.size();
    std::vector<double> parts;
    parts.reserve(2 * needed);
    std::size_t numbers = 0, line = 1, at = 0;
    while (at < text.size()) {
        if (IsSpace(text[at])) {
            if (text[at] == '\n')
                ++line;
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !IsSpace(text[end]))
            ++end;
        // The word ends at a blank or at the end of the text, where strtod stops too.
        char const* const begin = text.c_str() + at;
        char* stop = nullptr;
        errno = 0;
        double const value = std::strtod(begin, &stop);
        bool const overflows = errno == ERANGE && std::fabs(value) == HUGE_VAL;
        if (stop != text.c_str() + end || !std::isfinite(value) || overflows) {
            std::ostringstream message;
            message << "\"" << name << "\" ";
            std::string const word = QuotedWord(text.substr(at, end - at));
            if (stop != text.c_str() + end)
                message << "line " << line << ": " << word << " is not a number";
            else
                message << "value " << numbers / 2 + 1 << " (line " << line << "): the "
                        << (numbers % 2 == 0 ? "real" : "imaginary") << " part " << word << " is "
                        << (overflows ? "beyond the range of a double" : "not a finite number");
            throw std::runtime_error(message.str());
        }
        if (numbers < 2 * needed)
            parts.push_back(value);
        ++numbers;
        at = end;
    }
    if (numbers != 2 * needed) {
        std::ostringstream message;
        message << "\"" << name << "\" holds ";
        if (numbers % 2 == 0)
            message << numbers / 2 << " complex values, " << needed << " needed";
        else
            message << numbers << " numbers, an odd count (each complex value is a real and an imaginary part); "
                    << needed << " complex values needed";
        throw std::runtime_error(message.str());
    }
    for (std::size_t i = 0; i < needed; ++i)
        x[i] = ComplexType(parts[2 * i], parts[2 * i + 1]);
    std::cout << "Done." << std::endl << std::endl;
}

bool ReadInitialGuess(std::vector<std::complex<double> >& x, bool warnOfCount)
{
    char const* const name = RestartFileName;
    RestartDescriptor file(OpenRestartFile(name, false));
    if (file.Get() < 0)
        return false;
    std::cout << "Reading initial guess from file..." << std::endl;
    // The values for the unknowns, then the rest of the file, counted only.
    std::vector<unsigned char> bytes(16 * x.size());
    long long got = ReadFully(file.Get(), bytes.data(), bytes.size());
    unsigned long long total = got < 0 ? 0 : static_cast<unsigned long long>(got);
    if (got == static_cast<long long>(bytes.size())) {
        unsigned char rest[1 << 16];
        do {
            got = ReadFully(file.Get(), rest, sizeof rest);
            total += got < 0 ? 0 : static_cast<unsigned long long>(got);
        } while (got == static_cast<long long>(sizeof rest));
    }
    if (got < 0)
        ThrowFileError("cannot read", name);
    unsigned long long const values = total / 16;
    for (std::size_t i = 0; i < values && i < x.size(); ++i)
        x[i] = ComplexType(GetDouble(&bytes[16 * i]), GetDouble(&bytes[16 * i + 8]));
    bool const differs = total != 16 * static_cast<unsigned long long>(x.size());
    if (differs && warnOfCount) {
        std::cerr << "Warning! \"" << name << "\" holds " << Counted(values, "value", "values");
        if (total % 16 != 0)
            std::cerr << " and " << Counted(total % 16, "byte", "bytes") << " more";
        std::cerr << ", and the system has " << Counted(x.size(), "unknown", "unknowns") << ": ";
        if (values >= x.size())
            std::cerr << "its first " << Counted(x.size(), "value starts", "values start") << " the solve";
        else
            std::cerr << "its " << Counted(values, "value starts", "values start") << " the solve of the first "
                      << Counted(values, "unknown", "unknowns") << ", the others start as without the file";
        std::cerr << " (a restart file of another mesh or order is a poor start; the solution does not depend on it)."
                  << std::endl;
    }
    std::cout << "Done." << std::endl << std::endl;
    return differs;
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

int ReadInSolvedFile(std::string* text)
{
    std::string content;
    if (!ReadWholeFile("IsSolved.dat", content))
        content.clear();
    std::size_t first = 0, last = content.size();
    while (first < last && IsSpace(content[first]))
        ++first;
    while (last > first && IsSpace(content[last - 1]))
        --last;
    std::string const flag = content.substr(first, last - first);
    if (text)
        *text = flag.size() > 40 ? flag.substr(0, 40) + "..." : flag;
    // An optional minus sign and at most nine digits: anything else, "1abc" or "+1" included, is
    // no status that the external solver can have meant.
    std::size_t const digits = flag.size() - (flag.compare(0, 1, "-") == 0 ? 1 : 0);
    if (digits == 0 || digits > 9 || flag.find_first_not_of("0123456789", flag.size() - digits) != std::string::npos)
        return 0;
    int const value = std::atoi(flag.c_str());
    return value == 1 && flag != "1" ? 0 : value;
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
        out << (it->first == 0.0 ? "Reflection  (" : "Transmision (") << PortNumberText(it->first) << "): "
            << "(" << 20.0 * std::log10(modulus) << " dB) " << modulus << "  " << std::arg(it->second) << std::endl;
        energy += modulus * modulus;
    }
    out << "Energy: " << energy << std::endl << std::endl;
}

void WriteSijHeaderFiles(ScatteringMapType const& s)
{
    ReportFailures failures;
    for (ScatteringMapType::const_iterator it = s.begin(); it != s.end(); ++it) {
        std::string const baseName = ScatteringBaseName(it->first);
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
        std::string const name = ScatteringBaseName(it->first) + ".dat";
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
