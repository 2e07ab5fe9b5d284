#ifndef TIRVO_MODELER_MODELER_ASSEMBLY_H
#define TIRVO_MODELER_MODELER_ASSEMBLY_H

// Scratch of element generation and assembly (modeler_generation.cpp, modeler_assembly.cpp), kept
// from one element to the next.

#include <complex>
#include <vector>

#include "core/matrix.h"
#include "core/vector.h"

namespace Oxlume
{
namespace ModelerRecords
{

// The Modeler keeps these as its own members (it derives from this record).
struct AssemblyScratch
{
    // Assembly scratch: position of each column in the row being assembled, -1 elsewhere.
    std::vector<int> columnSlots;
    // Generation scratch kept from one element to the next and cleared to zeros before each use:
    // a fresh 105 x 105 complex matrix per element costs fresh pages from the system every time.
    Matrix<std::complex<double> > elementMatrix;
    Vector<std::complex<double> > elementVector;
    Vector<int> elementEquationIds;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
