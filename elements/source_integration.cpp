#include "elements/source_integration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/lengths.h"
#include "core/variables.h"
#include "elements/curved_geometry.h"
#include "elements/element_integration.h"
#include "elements/property_access.h"

namespace Oxlume {

namespace {

// The largest extent of the tetrahedron's corners along x, y or z.
double TetraSize(Element::NodesArrayType const& nodes)
{
    double size = 0.0;
    for (unsigned a = 0; a < 4; ++a)
        for (unsigned b = a + 1; b < 4; ++b)
            for (unsigned c = 0; c < 3; ++c)
                size = std::max(size, std::fabs((*nodes[a])[c] - (*nodes[b])[c]));
    return size;
}

} // namespace

void SourceResidualVector(Element::NodesArrayType const& nodes, SourceClass const& kind, Properties& properties,
                          Vector<std::complex<double> >& f)
{
    unsigned const n = kind.nodes;
    f.resize(3 * n);
    for (unsigned i = 0; i < 3 * n; ++i)
        f[i] = std::complex<double>(0.0, 0.0);

    double const omega = properties(FREQUENCY);
    Vector<double> const S = ReadVectorProperty(properties, SINUSOIDAL_SURFACE_CURRENT, 6, kind.name);
    Vector<double> loop = ReadVectorProperty(properties, COMPLEX_IBC, 1, kind.name);
    double const I0 = loop[0];
    if (I0 != 0.0)
        loop = ReadVectorProperty(properties, COMPLEX_IBC, 2, kind.name);

    TetraShapeTable const& table = GetTetraShapeTable(kind.shapeOrder, kind.rulePoints);
    unsigned const m = static_cast<unsigned>(table.pointCount);

    // Effective weights: w_k and the factor D = 6V on straight tetrahedra; w_k |det J_k| and D = 1
    // on curved ones (the absolute value makes the result independent of the node orientation, as
    // for the straight classes).
    double D = 1.0;
    double const* w = table.w.data();
    std::vector<double> curvedWeights;
    if (kind.curved) {
        std::vector<double> xi = table.x;
        std::vector<double> eta = table.y;
        std::vector<double> zeta = table.z;
        Calculate_detJ(nodes, curvedWeights, xi, eta, zeta);
        for (unsigned k = 0; k < m; ++k)
            curvedWeights[k] = table.w[k] * std::fabs(curvedWeights[k]);
        w = curvedWeights.data();
    } else {
        D = 6.0 * std::fabs(TetraSignedVolume(nodes));
    }

    double const Jx = S[0];
    double const Jy = S[2];
    double const Jz = S[4];
    if (Jx != 0.0 || Jy != 0.0 || Jz != 0.0) {
        std::complex<double> c[3];
        for (unsigned a = 0; a < 3; ++a) {
            double const J = S[2 * a];
            double const phase = S[2 * a + 1];
            c[a] = std::complex<double>(-omega * J * std::sin(phase), omega * J * std::cos(phase));
        }
        for (unsigned i = 0; i < n; ++i) {
            double sum = 0.0;
            for (unsigned k = 0; k < m; ++k)
                sum += w[k] * table.N(i, k);
            double const I = D * sum;
            f[i] += I * c[0];
            f[n + i] += I * c[1];
            f[2 * n + i] += I * c[2];
        }
    }

    if (I0 != 0.0) {
        double const phase = loop[1];
        std::complex<double> const alpha(-omega * I0 * std::sin(phase), omega * I0 * std::cos(phase));
        std::vector<std::complex<double> > b(n);
        std::vector<std::complex<double> > d(n);
        // A node within the rounding of the model's size of the axis lies on it, where the loop current
        // has no direction: the rule the axisymmetric frames take. An element built without the
        // model's size judges against its own.
        double const modelSize = properties(MODEL_SIZE);
        double const size = modelSize > 0.0 ? modelSize : TetraSize(nodes);
        for (unsigned j = 0; j < n; ++j) {
            Node const& X = *nodes[j];
            double const r = std::sqrt(X[0] * X[0] + X[2] * X[2]);
            double u = 0.0;
            double v = 0.0;
            if (!OnAxis(r, size)) {
                u = -X[2] / r;
                v = X[0] / r;
            }
            b[j] = alpha * u;
            d[j] = alpha * v;
        }
        for (unsigned i = 0; i < n; ++i) {
            for (unsigned j = 0; j < n; ++j) {
                double sum;
                if (kind.curved) {
                    sum = 0.0;
                    for (unsigned k = 0; k < m; ++k)
                        sum += w[k] * table.N(i, k) * table.N(j, k);
                } else {
                    sum = table.massIntegrals[static_cast<std::size_t>(i) * n + j];
                }
                double const M = D * sum;
                f[i] += M * b[j];
                f[2 * n + i] += M * d[j];
            }
        }
    }
}

} // namespace Oxlume
