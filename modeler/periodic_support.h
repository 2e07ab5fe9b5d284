#ifndef OXLUME_MODELER_PERIODIC_SUPPORT_H
#define OXLUME_MODELER_PERIODIC_SUPPORT_H

// Pieces shared by the periodic-boundary files: the pairing build start
// (modeler_periodic.cpp), the partner search (modeler_periodic_search.cpp) and the element
// transforms (modeler_periodic_transforms.cpp).

#include <map>
#include <vector>

namespace Oxlume
{
namespace periodic
{

typedef std::vector<std::vector<unsigned> > FaceList;

// Weights of the quadratic edge (start, end, mid node) at the parameter t.
inline void EdgeWeights(double t, std::vector<double>& w)
{
    double s = 1.0 - t;
    w.resize(3);
    w[0] = (2.0 * s - 1.0) * s;
    w[1] = (2.0 * t - 1.0) * t;
    w[2] = 4.0 * t * s;
}

// The six quadratic triangle shape functions at (xi, eta), nodes in face order.
inline void TriangleWeights(double xi, double eta, std::vector<double>& w)
{
    double l = 1.0 - xi - eta;
    w.resize(6);
    w[0] = (2.0 * l - 1.0) * l;
    w[1] = (2.0 * xi - 1.0) * xi;
    w[2] = (2.0 * eta - 1.0) * eta;
    w[3] = 4.0 * l * xi;
    w[4] = 4.0 * xi * eta;
    w[5] = 4.0 * eta * l;
}

// Whether the node is a slave of one direction (paired to a node, an edge or a face).
inline bool Paired(std::map<unsigned, unsigned> const& toNode,
                   std::map<unsigned, std::vector<unsigned> > const& toEdge,
                   std::map<unsigned, std::vector<unsigned> > const& toElement, unsigned id)
{
    return toNode.count(id) || toEdge.count(id) || toElement.count(id);
}

// Whether one direction has any slave.
inline bool AnyPairing(std::map<unsigned, unsigned> const& toNode,
                       std::map<unsigned, std::vector<unsigned> > const& toEdge,
                       std::map<unsigned, std::vector<unsigned> > const& toElement)
{
    return !toNode.empty() || !toEdge.empty() || !toElement.empty();
}

} // namespace periodic
} // namespace Oxlume

#endif
