// Port numbers and the cut-off of rectangular ports, checked as each port or projection face comes.
//
// A port number names its port's report file (S1<k+1>.dat) and console line ("Transmision (k)"):
// it must be a number from 0 to LargestPortNumber that these names tell apart from every other: a
// whole number (written in whole digits) or one that six significant digits write exactly (such as
// 1.5, a port of its own beside 1), so that each port gets a name of its own. A rectangular port whose frequency lies below the cut-off of its TE10 mode carries no
// wave: its data or the frequency are most likely wrong (P2 and P3 swapped, a frequency in Hz where
// rad/s are expected), and the run warns once per port.

#include "modeler/modeler.h"

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "elements/port_modes.h"

namespace Oxlume
{

namespace
{

// Whether the six significant digits of the reports write `value` so that it reads back exactly.
bool WrittenExactly(double value)
{
    std::ostringstream text;
    text << value;
    return std::strtod(text.str().c_str(), nullptr) == value;
}

} // namespace

void Modeler::CheckPortNumberAndCutOff(unsigned propertyId, PortData const& data, bool coaxial, char const* keyword)
{
    // -0 is port 0 (the sum makes it +0 for the messages).
    double const port = data.portNumber + 0.0;
    if (!(port >= 0.0 && port <= LargestPortNumber && (port == std::trunc(port) || (WrittenExactly(port) && WrittenExactly(port + 1.0)))))
    {
        std::ostringstream message;
        message << StatementName(keyword) << ": the port number " << std::setprecision(15) << port
                << std::setprecision(6) << " (COMPLEX_IBC[0]) of property id " << propertyId
                << " is not a number from 0 to " << LargestPortNumber
                << " that the reports can name: the port number names the port's report file S1<k+1>.dat and its "
                   "console line, which write whole numbers in whole digits and others with six significant digits. "
                   "Number the ports 0 (the excited port), 1, 2, ...";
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
