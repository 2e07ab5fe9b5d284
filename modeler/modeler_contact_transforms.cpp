// Material contact: the transforms of the dependent nodes in the elements and, after the solve,
// the field of the dependent nodes from their partners' (see modeler_contact.cpp for the pairs).

#include "modeler/modeler.h"

#include "elements/element.h"

#include <complex>
#include <sstream>

namespace Oxlume
{

// ---------------------------------------------------------------------------- transforms

std::complex<double> Modeler::ContactPermittivity(unsigned propertyId, char const* operation)
{
    // The complex permittivity eps0·eps' + j(sigma/frequency + eps0·eps'') of one material. For
    // example, eps' = 3, eps'' = 0, sigma = 2 and frequency = 4 give (3·eps0, 0.5).
    boost::shared_ptr<Properties> properties = PropertiesOfId(propertyId, operation);
    double sigma = (*properties)(IHL_ELECTRIC_CONDUCTIVITY);
    double real = (*properties)(REAL_ELECTRIC_PERMITTIVITY);
    double imag = (*properties)(IMAG_ELECTRIC_PERMITTIVITY);
    double conduction = 0.0;
    // Only a conductive material divides by the frequency, so a contact between materials with
    // zero conductivity also works at zero frequency.
    if (sigma != 0.0)
    {
        if (frequency == 0.0)
        {
            std::ostringstream message;
            message << operation << ": material " << propertyId
                    << " is conductive, and its complex permittivity needs a non-zero frequency; give the "
                       "frequency before the elements are built";
            throw std::invalid_argument(message.str());
        }
        conduction = sigma / frequency;
    }
    return std::complex<double>(VACUUM_PERMITTIVITY * real, conduction + VACUUM_PERMITTIVITY * imag);
}

// Builds T = I + (kappa − 1) n nᵀ, where kappa is the partner's permittivity over the node's own.
// For a unit normal, T scales the normal component by kappa and keeps the tangential ones: n = (0,
// 0, 1) with kappa = 2 gives diag(1, 1, 2). T is symmetric, since n nᵀ is.
void Modeler::ContactTransform(ContactPairData const& record, std::complex<double> (&t)[3][3])
{
    static char const* const operation = "material contact";
    std::complex<double> own = ContactPermittivity(record.ownPropertyId, operation);
    std::complex<double> partner = ContactPermittivity(record.partnerPropertyId, operation);
    // Only the own permittivity is a divisor. A zero partner permittivity gives kappa = 0, and a T
    // that drops the normal component.
    if (own == complexZero)
    {
        std::ostringstream message;
        message << operation << ": material " << record.ownPropertyId
                << " has a zero complex permittivity, so the contact ratio is undefined";
        throw std::invalid_argument(message.str());
    }
    std::complex<double> kappa = partner / own;
    std::complex<double> factor = kappa - 1.0;
    Vector<double> const& n = record.normal;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t[r][c] = (r == c ? 1.0 : 0.0) + factor * n[r] * n[c];
}

namespace
{

// Equation ids are stored by component: component c of node i sits at i + c·m. So m nodes need 3m
// ids, for example 12 ids for 4 nodes.
void CheckElementSizes(std::vector<int> const& nodeIds, Vector<int> const& equationIds, char const* operation)
{
    if (equationIds.size() != 3 * nodeIds.size())
    {
        std::ostringstream message;
        message << operation << ": an element with " << nodeIds.size() << " nodes has " << equationIds.size()
                << " equation ids";
        throw std::logic_error(message.str());
    }
}

typedef std::complex<double> ContactMatrix[3][3];

// Gives every dependent node of the element its partner's node id and equation ids and calls
// `transform(i, m, t)` with its place i among the m nodes and its contact transform t.
template <class TTransform>
void TransformContactNodes(Modeler& modeler, std::vector<int>& nodeIds, Vector<int>& equationIds,
                           TTransform transform)
{
    // Without contact pairs the element is left untouched, and its sizes are not checked either.
    if (modeler.contactPairs.empty())
        return;
    CheckElementSizes(nodeIds, equationIds, "contact transform");
    std::size_t m = nodeIds.size();
    ContactMatrix t;
    // Nodes without a contact pair are skipped. Each dependent node is replaced in place by its
    // partner, so the element assembles into the partner's equations.
    for (std::size_t i = 0; i < m; ++i)
    {
        std::map<unsigned, Modeler::ContactPairData>::const_iterator found =
            modeler.contactPairs.find(static_cast<unsigned>(nodeIds[i]));
        if (found == modeler.contactPairs.end())
            continue;
        boost::shared_ptr<Node> partner =
            modeler.NodeOfId(static_cast<int>(found->second.partnerId), "contact transform");
        nodeIds[i] = partner->Id;
        for (unsigned c = 0; c < 3; ++c)
            equationIds[i + c * m] = static_cast<int>(partner->GetDof(c)->EquationId());
        modeler.ContactTransform(found->second, t);
        transform(i, m, t);
    }
}

} // namespace

void Modeler::ContactHO_TR(std::vector<int>& nodeIds, Vector<int>& equationIds, Vector<std::complex<double> >& f)
{
    TransformContactNodes(*this, nodeIds, equationIds, [&](std::size_t i, std::size_t m, ContactMatrix& t) {
        // The three old entries are copied first because each new entry reads all three. The
        // result is f ← T f for the node's triple.
        std::complex<double> old[3] = {f[i], f[i + m], f[i + 2 * m]};
        for (int r = 0; r < 3; ++r)
            f[i + r * m] = t[r][0] * old[0] + t[r][1] * old[1] + t[r][2] * old[2];
    });
}

void Modeler::ContactHO_TKT(std::vector<int>& nodeIds, Vector<int>& equationIds, Matrix<std::complex<double> >& k)
{
    // Gives K ← T K T: first the node's three columns are multiplied by T, then its three rows.
    // Because T is symmetric, this equals Tᵀ K T. The row pass reads the columns the first pass
    // already changed, which the product needs.
    TransformContactNodes(*this, nodeIds, equationIds, [&](std::size_t i, std::size_t m, ContactMatrix& t) {
        std::size_t size = 3 * m;
        // Columns of the node: each row triple times T.
        for (std::size_t r = 0; r < size; ++r)
        {
            Vector<std::complex<double> >& row = k[static_cast<unsigned>(r)];
            // The three entries are copied before any is written, for the same reason as in
            // ContactHO_TR.
            std::complex<double> g[3] = {row[i], row[i + m], row[i + 2 * m]};
            for (int c = 0; c < 3; ++c)
                row[i + c * m] = g[0] * t[0][c] + g[1] * t[1][c] + g[2] * t[2][c];
        }
        // Rows of the node: T times each column triple.
        Vector<std::complex<double> >* rows[3] = {&k[static_cast<unsigned>(i)], &k[static_cast<unsigned>(i + m)],
                                                  &k[static_cast<unsigned>(i + 2 * m)]};
        for (std::size_t c = 0; c < size; ++c)
        {
            std::complex<double> h[3] = {(*rows[0])[c], (*rows[1])[c], (*rows[2])[c]};
            for (int r = 0; r < 3; ++r)
                (*rows[r])[c] = t[r][0] * h[0] + t[r][1] * h[1] + t[r][2] * h[2];
        }
    });
}

// ---------------------------------------------------------------------------- after the solve

void Modeler::UpdateContactCoord()
{
    // After the solve, each dependent node's field is rebuilt as E = T E_partner. Its elements
    // assembled into the partner's equations, so the node has no solved value of its own.
    if (contactPairs.empty())
        return;
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    std::complex<double> t[3][3];
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        Node& node = *nodes[i];
        std::map<unsigned, ContactPairData>::const_iterator found = contactPairs.find(static_cast<unsigned>(node.Id));
        if (found == contactPairs.end())
            continue;
        boost::shared_ptr<Node> partner = NodeOfId(static_cast<int>(found->second.partnerId), "contact back-transform");
        std::complex<double> e[3] = {(*model)(cEx, *partner), (*model)(cEy, *partner), (*model)(cEz, *partner)};
        // Uses the same T as the element transforms, so the rebuilt field matches the assembled
        // system.
        ContactTransform(found->second, t);
        (*model)(cEx, node) = t[0][0] * e[0] + t[0][1] * e[1] + t[0][2] * e[2];
        (*model)(cEy, node) = t[1][0] * e[0] + t[1][1] * e[1] + t[1][2] * e[2];
        (*model)(cEz, node) = t[2][0] * e[0] + t[2][1] * e[1] + t[2][2] * e[2];
    }
}

} // namespace Oxlume
