// The exchange files of an external solver: the matrix and right-hand side written for it, its
// status, report and solution read back, and the matrix files read again to judge its solution.

#include "solvers/MatrixFileWritting.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "solvers/solver_file_io.h"

namespace Oxlume {

using namespace SolverFiles;

namespace {

typedef std::complex<double> ComplexType;

// Little-endian encoding, whatever the host's byte order.
void PutInt32(std::string& buffer, std::int32_t value)
{
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        buffer.push_back(static_cast<char>((bits >> (8 * k)) & 0xFFu));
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

// A binary output file written through a buffer; anything but a regular file in its place, and
// every failure, raises an error naming the file.
class BinaryWriter {
public:
    explicit BinaryWriter(char const* fileName) : mName(fileName), mFile(OpenRegularFile(fileName, true))
    {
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
        if (!mFile.Close())
            ThrowFileError("cannot write", mName);
    }

private:
    static constexpr std::size_t BufferSize = 1 << 20;

    void Flush()
    {
        mDigest.Add(mBuffer.data(), mBuffer.size());
        bool const written = WriteFully(mFile.Get(), mBuffer.data(), mBuffer.size());
        mBuffer.clear();
        if (!written)
            ThrowFileError("cannot write", mName);
    }

    char const* mName;
    FileDescriptor mFile;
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

// Text of a file the external solver wrote, as a message shows it: at most about 40 characters of
// it, then "..." where it goes on. A control byte, which would end the message (a NUL: the message
// is a C string) or break its line, is shown escaped, as \x00 (a tab, a line feed and a carriage
// return as \t, \n and \r), and a backslash as \\, so that the text shown is the text read.
std::string ShownText(std::string const& text)
{
    std::size_t const kLongest = 40;
    std::string shown;
    std::size_t at = 0;
    for (; at < text.size() && shown.size() < kLongest; ++at) {
        unsigned char const c = static_cast<unsigned char>(text[at]);
        if (c == '\\')
            shown += "\\\\";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
            shown += escaped;
        } else
            shown += static_cast<char>(c);
    }
    return at < text.size() ? shown + "..." : shown;
}

// A word of a text file for a message: quoted, shown as ShownText shows it.
std::string QuotedWord(std::string const& word)
{
    return "\"" + ShownText(word) + "\"";
}

// The content of a text file; false when it is missing or cannot be opened. Anything but a regular
// file in its place (a directory, a named pipe, a device), or a file that opens but cannot be read,
// is an error naming it: nothing waits on a pipe or a device.
bool ReadWholeFile(char const* name, std::string& text)
{
    FileDescriptor file(OpenRegularFile(name, false, true));
    if (file.Get() < 0)
        return false;
    text.clear();
    unsigned char block[1 << 16];
    long long got;
    while ((got = ReadFully(file.Get(), block, sizeof block)) > 0)
        text.append(reinterpret_cast<char const*>(block), static_cast<std::size_t>(got));
    if (got < 0)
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
    FileDescriptor indexFile(OpenRegularFile(indexName, false));
    if (indexFile.Get() < 0)
        ThrowFileError("cannot open", indexName);
    FileDescriptor valueFile(OpenRegularFile(valueName, false));
    if (valueFile.Get() < 0)
        ThrowFileError("cannot open", valueName);

    std::vector<ComplexType> r(b.begin(), b.end());
    std::size_t const n = x.size();
    std::size_t const blockEntries = 1 << 16;
    std::vector<unsigned char> indexBlock(8 * blockEntries), valueBlock(16 * blockEntries);
    WordDigest indexDigest, valueDigest;
    std::uint64_t remaining = written.entries;
    while (remaining > 0) {
        std::size_t const count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, blockEntries));
        long long const indexBytes = ReadFully(indexFile.Get(), indexBlock.data(), 8 * count);
        long long const valueBytes = ReadFully(valueFile.Get(), valueBlock.data(), 16 * count);
        if (indexBytes < 0)
            ThrowFileError("cannot read", indexName);
        if (valueBytes < 0)
            ThrowFileError("cannot read", valueName);
        if (indexBytes != static_cast<long long>(8 * count) || valueBytes != static_cast<long long>(16 * count))
            throw std::runtime_error(changed);
        indexDigest.Add(reinterpret_cast<char const*>(indexBlock.data()), 8 * count);
        valueDigest.Add(reinterpret_cast<char const*>(valueBlock.data()), 16 * count);
        for (std::size_t e = 0; e < count; ++e) {
            unsigned char const* index = indexBlock.data() + 8 * e;
            unsigned char const* value = valueBlock.data() + 16 * e;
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
    unsigned char more;
    if (ReadFully(indexFile.Get(), &more, 1) != 0 || ReadFully(valueFile.Get(), &more, 1) != 0 ||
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

void WriteInSolvedFile(int flag)
{
    char const* const name = "IsSolved.dat";
    FileDescriptor file(OpenRegularFile(name, true));
    std::string const text = std::to_string(flag) + "\n";
    bool const written = WriteFully(file.Get(), text.data(), text.size());
    if (!file.Close() || !written)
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
        *text = ShownText(flag);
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
    std::string text;
    ReadWholeFile("info_solver.dat", text);
    std::istringstream file(text);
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
    std::string text;
    ReadWholeFile(name.c_str(), text);
    std::istringstream file(text);
    std::string word;
    while (file && file >> word) {
        command += word;
        command += " ";
    }
}

} // namespace Oxlume
