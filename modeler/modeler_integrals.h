#ifndef TIRVO_MODELER_MODELER_INTEGRALS_H
#define TIRVO_MODELER_MODELER_INTEGRALS_H

// Field integrals (modeler_integrals.cpp): the sums of the volume and surface integrals by region
// and the volumes and areas of the regions.

#include <complex>
#include <map>

#include "core/oxlume.h"

namespace Oxlume
{
namespace ModelerRecords
{

typedef std::map<double, Vector<std::complex<double> > > IntegralMap;

// The Modeler keeps these as its own members (it derives from this record).
struct FieldIntegrals
{
    IntegralMap volumeIntegralsE;
    IntegralMap volumeIntegralsH;
    IntegralMap volumeIntegralsJ;
    IntegralMap surfaceIntegralsE;
    IntegralMap surfaceIntegralsH;
    IntegralMap surfaceIntegralsJ;
    std::map<double, double> regionVolumes;
    std::map<double, double> regionAreas;
};

} // namespace ModelerRecords
} // namespace Oxlume

#endif
