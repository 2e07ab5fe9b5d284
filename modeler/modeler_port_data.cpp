// Port numbers and the cut-off of rectangular ports, checked as each port or projection face comes.
//
// A port number names its port's console line ("Transmision (k)") and report file (S1<k+1>.dat): it
// must be a number from 0 to LargestPortNumber whose two names belong to it alone. The names are
// judged as the texts the reports write: the console line's text must read back as the number
// itself, and the file's text as the decimal number that text plus 1 exactly. Then two numbers never
// share a name: 1.23457 runs (its file is S12.23457.dat), but 1e-17 would share S11.dat with port 0
// and 99999.5 would be written S1100000.dat. A rectangular port whose frequency lies below the
// cut-off of its TE10 mode carries no wave: its data or the frequency are most likely wrong (P2 and
// P3 swapped, a frequency in Hz where rad/s are expected), and the run warns once per port.

#include "modeler/modeler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "elements/port_modes.h"
#include "solvers/MatrixFileWritting.h"

namespace Oxlume
{

namespace
{

// A decimal number as its digits times ten to the power `exponent`, without zeros at either end of
// the digits ("0" for zero, with exponent 0).
struct Decimal
{
    std::string digits;
    long exponent = 0;
    bool operator==(Decimal const& o) const { return digits == o.digits && exponent == o.exponent; }
};

Decimal Normalized(std::string digits, long exponent)
{
    std::size_t const first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return Decimal{"0", 0};
    digits.erase(0, first);
    while (digits.back() == '0')
    {
        digits.pop_back();
        ++exponent;
    }
    return Decimal{digits, exponent};
}

// The decimal number that a report's text of a number ("2.23457", "1e-17", "1000000") writes.
Decimal DecimalOfText(std::string const& text)
{
    std::string digits;
    long exponent = 0;
    bool fraction = false;
    std::size_t at = 0;
    for (; at < text.size() && text[at] != 'e'; ++at)
        if (text[at] == '.')
            fraction = true;
        else
        {
            digits += text[at];
            exponent -= fraction ? 1 : 0;
        }
    if (at < text.size())
        exponent += std::strtol(text.c_str() + at + 1, nullptr, 10);
    return Normalized(digits, exponent);
}

// The decimal number d + 1, d not negative.
Decimal PlusOne(Decimal const& d)
{
    long const exponent = std::min(d.exponent, 0L);
    std::string a = d.digits + std::string(static_cast<std::size_t>(d.exponent - exponent), '0');
    std::string const one = "1" + std::string(static_cast<std::size_t>(-exponent), '0');
    if (a.size() < one.size())
        a.insert(0, one.size() - a.size(), '0');
    a.insert(0, 1, '0');
    // Adds the one's digits to the last ones of a, carrying to the left.
    int carry = 0;
    for (std::size_t k = 0; k < a.size(); ++k)
    {
        std::size_t const i = a.size() - 1 - k;
        int sum = a[i] - '0' + carry + (k < one.size() ? one[one.size() - 1 - k] - '0' : 0);
        carry = sum / 10;
        a[i] = static_cast<char>('0' + sum % 10);
    }
    return Normalized(a, exponent);
}

} // namespace

void Modeler::CheckPortNumberAndCutOff(unsigned propertyId, PortData const& data, bool coaxial, char const* keyword)
{
    // -0 is port 0 (the sum makes it +0 for the messages).
    double const port = data.portNumber + 0.0;
    bool const inRange = port >= 0.0 && port <= LargestPortNumber;
    std::string why;
    if (inRange)
    {
        std::string const label = PortNumberText(port);
        std::string const file = ScatteringFileName(port);
        std::string const fileNumber = file.substr(2, file.size() - 6);
        if (std::strtod(label.c_str(), nullptr) != port)
            why = " (six significant digits write it " + label + ")";
        else if (!(DecimalOfText(fileNumber) == PlusOne(DecimalOfText(label))))
            why = " (its report file would be " + file + ", and " + fileNumber + " is not " + label + " + 1)";
    }
    if (!inRange || !why.empty())
    {
        std::ostringstream message;
        message << StatementName(keyword) << ": the port number " << std::setprecision(15) << port
                << std::setprecision(6) << " (COMPLEX_IBC[0]) of property id " << propertyId
                << " is not a number from 0 to " << LargestPortNumber
                << " that the reports can name: the port number names the port's report file S1<k+1>.dat and its "
                   "console line, which write whole numbers in whole digits and others with six significant digits, "
                   "and each name must belong to this number alone"
                << why
                << ". Number the ports 0 (the excited port), 1, 2, ...";
        throw std::invalid_argument(message.str());
    }
    if (coaxial || cutOffWarnedPorts.count(port))
        return;
    // Below cut-off exactly where the element takes the mode as evanescent: pi/a > omega/c0.
    double const a = RectangularPortWidth(data);
    if (!(PI_CONSTANT / a > data.omega * INVERSE_LIGHT_SPEED))
        return;
    cutOffWarnedPorts.insert(port);
    // Just below the cut-off both print with the digits that tell them apart.
    std::string frequencyText, cutOffText;
    FrequenciesInHz(data.omega, PI_CONSTANT / (a * INVERSE_LIGHT_SPEED), frequencyText, cutOffText);
    std::cerr << "Warning! " << StatementName(keyword) << ": the frequency " << frequencyText
              << " Hz lies below the cut-off frequency " << cutOffText << " Hz of port "
              << port << " (property id " << propertyId << "), c0/2a for its width a = |P3 - r0| = " << a
              << " m: its TE10 mode does not propagate, the port carries no wave and its S-parameters are those of "
                 "a decaying field. Check that P3 is the corner along the broad side and P2 the one along the "
                 "electric field, and that frequencies are given in rad/s (2 pi times the frequency in Hz)."
              << std::endl;
}

} // namespace Oxlume
