// Periodic boundaries.
//
// Two independent pairs of faces can be tied: front (code 11) to back (code 12), matched through x
// and y, and right (code 21) to left (code 22), matched through y and z, or, when the right faces do
// not lie in one plane of constant x, through the distance from the z axis and z (a rotation about
// the z axis). Every node of a front or right face (a slave) has its three degrees of freedom fixed;
// its field is that of one master node, of a point on a master edge (three nodes, quadratic edge
// weights) or of a point inside a master face (six nodes, quadratic triangle weights), rotated about
// the z axis for a rotational pair. Periodic faces are 6-node triangles: the conditions exist only
// for element order 2.
//
// The build start pairs the slaves (search below); the element transforms replace every slave node
// of an element by its masters (K' = T^T K T, f' = T^T f); after the solve the back-transform gives
// the slaves their field.

#include "modeler/modeler.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>

namespace Oxlume
{

namespace
{

typedef std::vector<std::vector<unsigned> > FaceList;

// Weights of the quadratic edge (start, end, mid node) at the parameter t.
void EdgeWeights(double t, std::vector<double>& w)
{
    double s = 1.0 - t;
    w.resize(3);
    w[0] = (2.0 * s - 1.0) * s;
    w[1] = (2.0 * t - 1.0) * t;
    w[2] = 4.0 * t * s;
}

// The six quadratic triangle shape functions at (xi, eta), nodes in face order.
void TriangleWeights(double xi, double eta, std::vector<double>& w)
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

bool Paired(std::map<unsigned, unsigned> const& toNode, std::map<unsigned, std::vector<unsigned> > const& toEdge,
            std::map<unsigned, std::vector<unsigned> > const& toElement, unsigned id)
{
    return toNode.count(id) || toEdge.count(id) || toElement.count(id);
}

bool AnyPairing(std::map<unsigned, unsigned> const& toNode, std::map<unsigned, std::vector<unsigned> > const& toEdge,
                std::map<unsigned, std::vector<unsigned> > const& toElement)
{
    return !toNode.empty() || !toEdge.empty() || !toElement.empty();
}

void FaceNodes(Modeler& modeler, std::vector<unsigned> const& face, std::vector<boost::shared_ptr<Node> >& nodes)
{
    nodes.clear();
    for (std::size_t i = 0; i < 6; ++i)
        nodes.push_back(modeler.NodeOfId(static_cast<int>(face[i]), "periodic boundaries"));
}

// Front-back in-plane distance |dx| + |dy|.
double FrontBackDistance(Node const& slave, double x, double y)
{
    return std::fabs(slave[0] - x) + std::fabs(slave[1] - y);
}

// Right-left in-plane distance |v - y| + |dz|, v the slave's matching coordinate.
double RightLeftDistance(double v, Node const& slave, double z, double y)
{
    return std::fabs(v - y) + std::fabs(slave[2] - z);
}

// Walks a lattice window; each value is the previous one plus the step. A step too small to move a
// coordinate ends its loop instead of repeating the same point for ever.
template <class TVisit>
void WalkLattice(double xiMin, double xiMax, double etaMin, double etaMax, double step, TVisit visit)
{
    if (!(xiMax >= xiMin))
        return;
    for (double xi = xiMin; xi <= xiMax;)
    {
        if (etaMax >= etaMin)
            for (double eta = etaMin; eta <= etaMax;)
            {
                if (xi >= 0.0 && eta >= 0.0 && xi + eta <= 1.0)
                    visit(xi, eta);
                double next = eta + step;
                if (!(next > eta))
                    break;
                eta = next;
            }
        double next = xi + step;
        if (!(next > xi))
            break;
        xi = next;
    }
}

void CheckFaces(Modeler::EntryMap const& faces, char const* side)
{
    for (Modeler::EntryMap::const_iterator it = faces.begin(); it != faces.end(); ++it)
        for (std::size_t f = 0; f < it->second.size(); ++f)
            if (it->second[f].size() != 6)
            {
                std::ostringstream message;
                message << "PBC: a " << side << " face of key " << it->first << " (corners " << it->second[f][0]
                        << ", ...) has " << it->second[f].size()
                        << " nodes; periodic faces are quadratic triangles of 6 nodes (order \"2nd\" when "
                           "the faces and their high-order nodes are read)";
                throw std::invalid_argument(message.str());
            }
}

void CheckMasters(Modeler::EntryMap const& slaves, Modeler::EntryMap const& masters, char const* slaveSide,
                  char const* masterSide)
{
    for (Modeler::EntryMap::const_iterator it = slaves.begin(); it != slaves.end(); ++it)
    {
        Modeler::EntryMap::const_iterator found = masters.find(it->first);
        if (found == masters.end() || found->second.empty())
        {
            std::ostringstream message;
            message << "PBC: the " << slaveSide << " faces of key " << it->first << " have no " << masterSide
                    << " faces of the same key to be tied to";
            throw std::invalid_argument(message.str());
        }
    }
}

// A node and its periodic partner that both have a boundary frame are two images of one boundary
// point, but each normal was averaged from the faces on its own side of the model only. On a curved
// wall meeting the tied faces (a cylinder cut by the planes of a rotational pair) the two one-sided
// normals lean in opposite senses, and the partner's frame, carried over by the tie, would not be the
// wall's frame at the node. The partner's normal becomes the average of both images, taken in the
// partner's orientation (the node's normal turned back by the pair's rotation).
void AlignTiedFrames(Modeler& modeler, std::map<unsigned, unsigned> const& toNode, bool rotate)
{
    for (std::map<unsigned, unsigned>::const_iterator it = toNode.begin(); it != toNode.end(); ++it)
    {
        std::map<unsigned, std::vector<double> >::const_iterator own = modeler.nodalNormals.find(it->first);
        std::map<unsigned, std::vector<double> >::iterator partner = modeler.nodalNormals.find(it->second);
        if (own == modeler.nodalNormals.end() || partner == modeler.nodalNormals.end() || it->first == it->second)
            continue;
        double a = 1.0, b = 0.0;
        if (rotate)
            modeler.PBC_InvRot(it->first, a, b);
        std::vector<double> const& s = own->second;
        double image[3] = {a * s[0] - b * s[1], b * s[0] + a * s[1], s[2]};
        std::vector<double>& n = partner->second;
        double dot = n[0] * image[0] + n[1] * image[1] + n[2] * image[2];
        double sign = dot < 0.0 ? -1.0 : 1.0;
        double sum[3] = {n[0] + sign * image[0], n[1] + sign * image[1], n[2] + sign * image[2]};
        double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        if (!(length > 1e-12))
            continue;
        for (int d = 0; d < 3; ++d)
            n[static_cast<std::size_t>(d)] = sum[d] / length;
    }
}

// The partner search of one pair of faces, as the modeler's functions for that pair.
struct PairSearch
{
    int (Modeler::*nearestNode)(boost::shared_ptr<Node>, FaceList&);
    bool (Modeler::*nodeIsMasterNode)(boost::shared_ptr<Node>, unsigned);
    void (Modeler::*nearestPointInSet)(boost::shared_ptr<Node>, FaceList&, std::vector<std::vector<double> >&,
                                       std::vector<unsigned>&, std::vector<double>&);
    void (Modeler::*minPointInElement)(boost::shared_ptr<Node>, double, std::vector<unsigned>&, std::vector<double>&);
    void (Modeler::*minPointInEdges)(boost::shared_ptr<Node>, double, FaceList&, std::vector<std::vector<double> >&,
                                     std::vector<unsigned>&, std::vector<double>&);
    void (Modeler::*setPointInElement)(boost::shared_ptr<Node>, std::vector<unsigned>&, std::vector<double>&);
};

PairSearch const frontBackSearch = {&Modeler::PBC_FB_SearchNearestNode, &Modeler::FrontNodeIsBackNode,
                                    &Modeler::PBC_FB_NearestPointInElementSet,
                                    &Modeler::PBC_FB_SearchMinPointInElementToTol,
                                    &Modeler::PBC_FB_SearchMinPointInEdges, &Modeler::PBC_FB_SetPointInElement};

PairSearch const rightLeftSearch = {&Modeler::PBC_RL_SearchNearestNode, &Modeler::RightNodeIsLeftNode,
                                    &Modeler::PBC_RL_NearestPointInElementSet,
                                    &Modeler::PBC_RL_SearchMinPointInElementToTol,
                                    &Modeler::PBC_RL_SearchMinPointInEdges, &Modeler::PBC_RL_SetPointInElement};

// Fixes the slave's three degrees of freedom and records its partner among the master faces: a
// coinciding master node, else the nearest point of the faces around the nearest master node, refined
// to the periodic tolerance.
void PairSlave(Modeler& modeler, boost::shared_ptr<Node> slave, FaceList& masters, PairSearch const& search)
{
    for (int slot = 0; slot < 3; ++slot)
        modeler.ZeroAndFix(*slave, slot);
    unsigned centre = static_cast<unsigned>((modeler.*search.nearestNode)(slave, masters));
    if ((modeler.*search.nodeIsMasterNode)(slave, centre))
        return;
    FaceList set;
    modeler.FillElemSetNearNode(centre, masters, set);
    std::vector<std::vector<double> > perFace;
    std::vector<unsigned> face;
    std::vector<double> local;
    (modeler.*search.nearestPointInSet)(slave, set, perFace, face, local);
    // The point may lie on an edge away from the centre: search again around that edge's mid node,
    // once per centre, so that the search cannot alternate for ever.
    std::set<unsigned> centres;
    centres.insert(centre);
    while (modeler.NearPointIsInExtEdge(centre, face, local) && centres.insert(centre).second)
    {
        modeler.FillElemSetNearNode(centre, masters, set);
        (modeler.*search.nearestPointInSet)(slave, set, perFace, face, local);
    }
    double const tolerance = modeler.periodicTolerance;
    double step = 0.01;
    if (tolerance <= 0.01)
        do
        {
            double xi = local[0], eta = local[1];
            if (std::fabs(xi) >= tolerance && std::fabs(eta) >= tolerance && std::fabs(xi + eta - 1.0) >= tolerance)
            {
                (modeler.*search.minPointInElement)(slave, step, face, local);
                break;
            }
            (modeler.*search.minPointInEdges)(slave, step, set, perFace, face, local);
            step *= 0.1;
        } while (step >= tolerance);
    (modeler.*search.setPointInElement)(slave, face, local);
}

} // namespace

// ---------------------------------------------------------------------------- the face statement

void Modeler::GeneratePBCElement(int* ids, unsigned propertyId)
{
    static char const* const operation = "PBC";
    boost::shared_ptr<Properties> properties = PropertiesOfId(propertyId, operation);
    Vector<double> data = (*properties)(COMPLEX_IBC);
    if (data.size() < 2)
    {
        std::ostringstream message;
        message << operation << ": property " << propertyId
                << " needs the face code and the tolerance in \"cIBC\" (2 values), it holds " << data.size();
        throw std::invalid_argument(message.str());
    }
    if (!(data[1] > 0.0) || !std::isfinite(data[1]))
    {
        std::ostringstream message;
        message << operation << ": property " << propertyId << " gives the tolerance " << data[1]
                << "; the periodic tolerance must be a positive number";
        throw std::invalid_argument(message.str());
    }
    std::vector<int> list;
    PushHONodesOnSurface(ids, list);
    std::vector<boost::shared_ptr<Node> > nodes;
    FetchNodes(list, SurfaceNodeCount(), operation, nodes);

    periodicTolerance = data[1];
    double code = data[0];
    if (!(std::fabs(code) < 1e9))
        return;
    EntryMap* faces = 0;
    switch (static_cast<int>(code))
    {
    case 11: faces = &periodicFaces11; break;
    case 12: faces = &periodicFaces12; break;
    case 21: faces = &periodicFaces21; break;
    case 22: faces = &periodicFaces22; break;
    default: return;
    }
    (*faces)[static_cast<unsigned>(ids[3])].push_back(std::vector<unsigned>(list.begin(), list.end()));
}

// ---------------------------------------------------------------------------- build start

void Modeler::SetPBC()
{
    // The warning comes at every build start at another order, whether periodic faces exist or not.
    if (elementOrder != 2)
    {
        std::cout << std::endl
                  << "WARNING: PBC condition is only implemented for 2nd order elements." << std::endl
                  << "!!!!!!!!!!!!!!!!!!!!!! Change element order !!!!!!!!!!!!!!!!!!!!!!" << std::endl
                  << std::endl;
        periodicFaces11.clear();
        periodicFaces12.clear();
        periodicFaces21.clear();
        periodicFaces22.clear();
        return;
    }
    // Everything is checked before the first node is fixed.
    if (!periodicFaces11.empty())
    {
        CheckFaces(periodicFaces11, "front");
        CheckFaces(periodicFaces12, "back");
        CheckMasters(periodicFaces11, periodicFaces12, "front", "back");
    }
    if (!periodicFaces21.empty())
    {
        CheckFaces(periodicFaces21, "right");
        CheckFaces(periodicFaces22, "left");
        CheckMasters(periodicFaces21, periodicFaces22, "right", "left");
    }
    if (!periodicFaces11.empty())
        Set_FrontBack_PBC();
    if (!periodicFaces21.empty())
        Set_RightLeft_PBC();
}

void Modeler::Set_FrontBack_PBC()
{
    for (EntryMap::iterator key = periodicFaces11.begin(); key != periodicFaces11.end(); ++key)
    {
        FaceList& masters = periodicFaces12[key->first];
        FaceList const& slaves = key->second;
        for (std::size_t f = 0; f < slaves.size(); ++f)
            for (std::size_t i = 0; i < slaves[f].size(); ++i)
            {
                unsigned id = slaves[f][i];
                if (Paired(fbNodeToNode, fbNodeToEdge, fbNodeToElement, id))
                    continue;
                boost::shared_ptr<Node> slave = NodeOfId(static_cast<int>(id), "PBC");
                PairSlave(*this, slave, masters, frontBackSearch);
            }
    }
    AlignTiedFrames(*this, fbNodeToNode, false);
    periodicFaces11.clear();
    periodicFaces12.clear();
}

void Modeler::Set_RightLeft_PBC()
{
    for (EntryMap::iterator key = periodicFaces21.begin(); key != periodicFaces21.end(); ++key)
    {
        FaceList& masters = periodicFaces22[key->first];
        FaceList const& slaves = key->second;
        for (std::size_t f = 0; f < slaves.size(); ++f)
        {
            double x0 = (*NodeOfId(static_cast<int>(slaves[f][0]), "PBC"))[0];
            double x1 = (*NodeOfId(static_cast<int>(slaves[f][1]), "PBC"))[0];
            double x2 = (*NodeOfId(static_cast<int>(slaves[f][2]), "PBC"))[0];
            rotationalPeriodicity =
                std::fabs(x0 - x1) > 1e-14 || std::fabs(x1 - x2) > 1e-14 || std::fabs(x2 - x0) > 1e-14;
            for (std::size_t i = 0; i < slaves[f].size(); ++i)
            {
                unsigned id = slaves[f][i];
                if (Paired(rlNodeToNode, rlNodeToEdge, rlNodeToElement, id))
                    continue;
                boost::shared_ptr<Node> slave = NodeOfId(static_cast<int>(id), "PBC");
                if (rotationalPeriodicity && std::fabs((*slave)[0]) < 1e-14 && std::fabs((*slave)[1]) < 1e-14)
                {
                    // On the axis of rotation the transverse field vanishes; cEz stays free.
                    if (!nodalNormals.count(id))
                    {
                        ZeroAndFix(*slave, 0);
                        ZeroAndFix(*slave, 1);
                    }
                    continue;
                }
                PairSlave(*this, slave, masters, rightLeftSearch);
            }
        }
    }
    AlignTiedFrames(*this, rlNodeToNode, rotationalPeriodicity);
    periodicFaces21.clear();
    periodicFaces22.clear();
}

// ---------------------------------------------------------------------------- partner search

double Modeler::PBC_RotateY(boost::shared_ptr<Node> node)
{
    double x = (*node)[0];
    double y = (*node)[1];
    return rotationalPeriodicity ? std::sqrt(x * x + y * y) : y;
}

void Modeler::PBC_InvRot(unsigned nodeId, double& s1, double& s2)
{
    boost::shared_ptr<Node> node = NodeOfId(static_cast<int>(nodeId), "periodic rotation");
    double x = (*node)[0];
    double y = (*node)[1];
    double r = std::sqrt(x * x + y * y);
    if (!(r > 0.0))
    {
        // On the axis the angle is undefined; such nodes are not rotated.
        s1 = 1.0;
        s2 = 0.0;
        return;
    }
    s1 = y / r;
    s2 = x / r;
}

int Modeler::PBC_FB_SearchNearestNode(boost::shared_ptr<Node> node, FaceList& faces)
{
    unsigned best = faces[0][0];
    boost::shared_ptr<Node> first = NodeOfId(static_cast<int>(best), "PBC");
    double bestDistance = FrontBackDistance(*node, (*first)[0], (*first)[1]);
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t i = 0; i < faces[f].size(); ++i)
        {
            boost::shared_ptr<Node> candidate = NodeOfId(static_cast<int>(faces[f][i]), "PBC");
            double d = FrontBackDistance(*node, (*candidate)[0], (*candidate)[1]);
            if (d <= bestDistance)
            {
                bestDistance = d;
                best = faces[f][i];
            }
        }
    return static_cast<int>(best);
}

int Modeler::PBC_RL_SearchNearestNode(boost::shared_ptr<Node> node, FaceList& faces)
{
    double v = PBC_RotateY(node);
    unsigned best = faces[0][0];
    boost::shared_ptr<Node> first = NodeOfId(static_cast<int>(best), "PBC");
    double bestDistance = RightLeftDistance(v, *node, (*first)[2], (*first)[1]);
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t i = 0; i < faces[f].size(); ++i)
        {
            boost::shared_ptr<Node> candidate = NodeOfId(static_cast<int>(faces[f][i]), "PBC");
            double d = RightLeftDistance(v, *node, (*candidate)[2], (*candidate)[1]);
            if (d <= bestDistance)
            {
                bestDistance = d;
                best = faces[f][i];
            }
        }
    return static_cast<int>(best);
}

bool Modeler::FrontNodeIsBackNode(boost::shared_ptr<Node> node, unsigned candidateId)
{
    boost::shared_ptr<Node> candidate = NodeOfId(static_cast<int>(candidateId), "PBC");
    double t = periodicTolerance;
    bool coincide = (std::fabs((*node)[0] - (*candidate)[0]) <= t * std::fabs((*node)[0]) &&
                     std::fabs((*node)[1] - (*candidate)[1]) <= t * std::fabs((*node)[1])) ||
                    t > 0.1;
    if (coincide)
        fbNodeToNode[static_cast<unsigned>(node->Id)] = candidateId;
    return coincide;
}

bool Modeler::RightNodeIsLeftNode(boost::shared_ptr<Node> node, unsigned candidateId)
{
    boost::shared_ptr<Node> candidate = NodeOfId(static_cast<int>(candidateId), "PBC");
    double t = periodicTolerance;
    double v = PBC_RotateY(node);
    bool coincide = (std::fabs((*node)[2] - (*candidate)[2]) <= t * std::fabs((*node)[2]) &&
                     std::fabs(v - (*candidate)[1]) <= t * std::fabs(v)) ||
                    t > 0.1;
    if (coincide)
        rlNodeToNode[static_cast<unsigned>(node->Id)] = candidateId;
    return coincide;
}

void Modeler::FillElemSetNearNode(unsigned nodeId, FaceList& faces, FaceList& set)
{
    set.clear();
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t i = 0; i < faces[f].size(); ++i)
            if (faces[f][i] == nodeId)
            {
                set.push_back(faces[f]);
                break;
            }
}

void Modeler::nCoordToXY(double xi, double eta, double& x, double& y, std::vector<boost::shared_ptr<Node> >& nodes)
{
    std::vector<double> n;
    TriangleWeights(xi, eta, n);
    x = 0.0;
    y = 0.0;
    for (std::size_t i = 0; i < 6; ++i)
    {
        x += n[i] * (*nodes[i])[0];
        y += n[i] * (*nodes[i])[1];
    }
}

void Modeler::nCoordToZY(double xi, double eta, double& z, double& y, std::vector<boost::shared_ptr<Node> >& nodes)
{
    std::vector<double> n;
    TriangleWeights(xi, eta, n);
    z = 0.0;
    y = 0.0;
    for (std::size_t i = 0; i < 6; ++i)
    {
        z += n[i] * (*nodes[i])[2];
        y += n[i] * (*nodes[i])[1];
    }
}

double Modeler::PBC_FB_MinDistPointInEle(boost::shared_ptr<Node> node, std::vector<unsigned>& face, double xiMin,
                                         double xiMax, double etaMin, double etaMax, double step,
                                         std::vector<double>& local)
{
    std::vector<boost::shared_ptr<Node> > nodes;
    FaceNodes(*this, face, nodes);
    double best = FrontBackDistance(*node, (*nodes[0])[0], (*nodes[0])[1]);
    WalkLattice(xiMin, xiMax, etaMin, etaMax, step, [&](double xi, double eta) {
        double x, y;
        nCoordToXY(xi, eta, x, y, nodes);
        double d = FrontBackDistance(*node, x, y);
        if (d <= best)
        {
            best = d;
            local.assign(2, 0.0);
            local[0] = xi;
            local[1] = eta;
        }
    });
    return best;
}

double Modeler::PBC_RL_MinDistPointInEle(boost::shared_ptr<Node> node, std::vector<unsigned>& face, double xiMin,
                                         double xiMax, double etaMin, double etaMax, double step,
                                         std::vector<double>& local)
{
    std::vector<boost::shared_ptr<Node> > nodes;
    FaceNodes(*this, face, nodes);
    double v = PBC_RotateY(node);
    double best = RightLeftDistance(v, *node, (*nodes[0])[2], (*nodes[0])[1]);
    WalkLattice(xiMin, xiMax, etaMin, etaMax, step, [&](double xi, double eta) {
        double z, y;
        nCoordToZY(xi, eta, z, y, nodes);
        double d = RightLeftDistance(v, *node, z, y);
        if (d <= best)
        {
            best = d;
            local.assign(2, 0.0);
            local[0] = xi;
            local[1] = eta;
        }
    });
    return best;
}

namespace
{

// Coarse search of a face set on the 0.1 lattice; `distance` is the distance to a face's node 0 and
// `search` the lattice search of one face.
template <class TDistance, class TSearch>
void NearestPointInSet(FaceList& set, std::vector<std::vector<double> >& perFace, std::vector<unsigned>& face,
                       std::vector<double>& local, TDistance distance, TSearch search)
{
    perFace.clear();
    face.clear();
    local.clear();
    face = set[0];
    local.assign(2, 0.0);
    double best = distance(set[0]);
    for (std::size_t f = 0; f < set.size(); ++f)
    {
        std::vector<double> point(2, 0.0);
        double d = search(set[f], 0.0, 1.0, 0.0, 1.0, 0.1, point);
        perFace.push_back(point);
        if (d <= best)
        {
            best = d;
            local = point;
            face = set[f];
        }
    }
}

template <class TSearch>
void MinPointInElementToTol(double tolerance, double step, std::vector<unsigned>& face, std::vector<double>& local,
                            TSearch search)
{
    do
    {
        double w = 10.0 * step;
        double xi = local[0], eta = local[1];
        search(face, xi - w, xi + w, eta - w, eta + w, step, local);
        step = 0.1 * step;
    } while (tolerance <= step);
}

template <class TDistance, class TSearch>
void MinPointInEdges(double step, FaceList& set, std::vector<std::vector<double> >& perFace,
                     std::vector<unsigned>& face, std::vector<double>& local, TDistance distance, TSearch search)
{
    double best = distance(face);
    double w = 10.0 * step;
    for (std::size_t f = 0; f < set.size(); ++f)
    {
        double xi = perFace[f][0], eta = perFace[f][1];
        double d = search(set[f], xi - w, xi + w, eta - w, eta + w, step, perFace[f]);
        if (d <= best)
        {
            best = d;
            local = perFace[f];
            face = set[f];
        }
    }
}

} // namespace

void Modeler::PBC_FB_NearestPointInElementSet(boost::shared_ptr<Node> node, FaceList& set,
                                              std::vector<std::vector<double> >& perFace,
                                              std::vector<unsigned>& face, std::vector<double>& local)
{
    NearestPointInSet(
        set, perFace, face, local,
        [&](std::vector<unsigned> const& f) {
            boost::shared_ptr<Node> first = NodeOfId(static_cast<int>(f[0]), "PBC");
            return FrontBackDistance(*node, (*first)[0], (*first)[1]);
        },
        [&](std::vector<unsigned>& f, double a, double b, double c, double d, double s, std::vector<double>& l) {
            return PBC_FB_MinDistPointInEle(node, f, a, b, c, d, s, l);
        });
}

void Modeler::PBC_RL_NearestPointInElementSet(boost::shared_ptr<Node> node, FaceList& set,
                                              std::vector<std::vector<double> >& perFace,
                                              std::vector<unsigned>& face, std::vector<double>& local)
{
    double v = PBC_RotateY(node);
    NearestPointInSet(
        set, perFace, face, local,
        [&](std::vector<unsigned> const& f) {
            boost::shared_ptr<Node> first = NodeOfId(static_cast<int>(f[0]), "PBC");
            return RightLeftDistance(v, *node, (*first)[2], (*first)[1]);
        },
        [&](std::vector<unsigned>& f, double a, double b, double c, double d, double s, std::vector<double>& l) {
            return PBC_RL_MinDistPointInEle(node, f, a, b, c, d, s, l);
        });
}

bool Modeler::NearPointIsInExtEdge(unsigned& centre, std::vector<unsigned>& face, std::vector<double>& local)
{
    double t = periodicTolerance;
    double xi = local[0], eta = local[1];
    if (std::fabs(xi) < t && centre != face[0] && centre != face[2] && centre != face[5])
    {
        centre = face[5];
        return true;
    }
    if (std::fabs(eta) < t && centre != face[0] && centre != face[1] && centre != face[3])
    {
        centre = face[3];
        return true;
    }
    if (std::fabs(xi + eta - 1.0) < t && centre != face[1] && centre != face[2] && centre != face[4])
    {
        centre = face[4];
        return true;
    }
    return false;
}

void Modeler::PBC_FB_SearchMinPointInElementToTol(boost::shared_ptr<Node> node, double step,
                                                  std::vector<unsigned>& face, std::vector<double>& local)
{
    MinPointInElementToTol(periodicTolerance, step, face, local,
                           [&](std::vector<unsigned>& f, double a, double b, double c, double d, double s,
                               std::vector<double>& l) { return PBC_FB_MinDistPointInEle(node, f, a, b, c, d, s, l); });
}

void Modeler::PBC_RL_SearchMinPointInElementToTol(boost::shared_ptr<Node> node, double step,
                                                  std::vector<unsigned>& face, std::vector<double>& local)
{
    MinPointInElementToTol(periodicTolerance, step, face, local,
                           [&](std::vector<unsigned>& f, double a, double b, double c, double d, double s,
                               std::vector<double>& l) { return PBC_RL_MinDistPointInEle(node, f, a, b, c, d, s, l); });
}

void Modeler::PBC_FB_SearchMinPointInEdges(boost::shared_ptr<Node> node, double step, FaceList& set,
                                           std::vector<std::vector<double> >& perFace, std::vector<unsigned>& face,
                                           std::vector<double>& local)
{
    MinPointInEdges(
        step, set, perFace, face, local,
        [&](std::vector<unsigned> const& f) {
            boost::shared_ptr<Node> first = NodeOfId(static_cast<int>(f[0]), "PBC");
            return FrontBackDistance(*node, (*first)[0], (*first)[1]);
        },
        [&](std::vector<unsigned>& f, double a, double b, double c, double d, double s, std::vector<double>& l) {
            return PBC_FB_MinDistPointInEle(node, f, a, b, c, d, s, l);
        });
}

void Modeler::PBC_RL_SearchMinPointInEdges(boost::shared_ptr<Node> node, double step, FaceList& set,
                                           std::vector<std::vector<double> >& perFace, std::vector<unsigned>& face,
                                           std::vector<double>& local)
{
    double v = PBC_RotateY(node);
    MinPointInEdges(
        step, set, perFace, face, local,
        [&](std::vector<unsigned> const& f) {
            boost::shared_ptr<Node> first = NodeOfId(static_cast<int>(f[0]), "PBC");
            return RightLeftDistance(v, *node, (*first)[2], (*first)[1]);
        },
        [&](std::vector<unsigned>& f, double a, double b, double c, double d, double s, std::vector<double>& l) {
            return PBC_RL_MinDistPointInEle(node, f, a, b, c, d, s, l);
        });
}

namespace
{

// Records a found point (face, xi, eta) as a node, edge or face pairing of one direction.
template <class TEdge>
void SetPointInElement(unsigned slave, std::vector<unsigned>& face, std::vector<double>& local, double t,
                       std::map<unsigned, unsigned>& toNode, std::map<unsigned, std::vector<unsigned> >& toElement,
                       std::map<unsigned, std::vector<double> >& coordinates, TEdge edge)
{
    double xi = local[0], eta = local[1];
    auto near = [t](double value, double target) {
        return std::fabs(value - target) < t;
    };
    if (near(xi, 0.0))
    {
        if (near(eta, 0.0))
            toNode[slave] = face[0];
        else if (near(eta, 0.5))
            toNode[slave] = face[5];
        else if (near(eta, 1.0))
            toNode[slave] = face[2];
        else
            edge(0.0, eta);
    }
    else if (near(eta, 0.0))
    {
        if (near(xi, 0.5))
            toNode[slave] = face[3];
        else if (near(xi, 1.0))
            toNode[slave] = face[1];
        else
            edge(xi, 0.0);
    }
    else if (!near(xi + eta, 1.0))
    {
        toElement[slave] = face;
        coordinates[slave] = std::vector<double>(local.begin(), local.begin() + 2);
    }
    else if (near(xi, 0.5) && near(eta, 0.5))
        toNode[slave] = face[4];
    else
        edge(xi, eta);
}

void SetPointInEdge(unsigned slave, std::vector<unsigned>& face, double a, double b,
                    std::map<unsigned, std::vector<unsigned> >& toEdge, std::map<unsigned, double>& parameter)
{
    std::vector<unsigned> edge(3);
    double t;
    if (a == 0.0)
    {
        edge[0] = face[2];
        edge[1] = face[0];
        edge[2] = face[5];
        t = 1.0 - b;
    }
    else if (b == 0.0)
    {
        edge[0] = face[0];
        edge[1] = face[1];
        edge[2] = face[3];
        t = a;
    }
    else
    {
        edge[0] = face[1];
        edge[1] = face[2];
        edge[2] = face[4];
        t = 1.0 - a;
    }
    toEdge[slave] = edge;
    parameter[slave] = t;
}

} // namespace

void Modeler::PBC_FB_SetPointInElement(boost::shared_ptr<Node> node, std::vector<unsigned>& face,
                                       std::vector<double>& local)
{
    SetPointInElement(static_cast<unsigned>(node->Id), face, local, periodicTolerance, fbNodeToNode, fbNodeToElement,
                      fbElementCoordinates, [&](double a, double b) { PBC_FB_SetPointInEdge(node, face, a, b); });
}

void Modeler::PBC_RL_SetPointInElement(boost::shared_ptr<Node> node, std::vector<unsigned>& face,
                                       std::vector<double>& local)
{
    SetPointInElement(static_cast<unsigned>(node->Id), face, local, periodicTolerance, rlNodeToNode, rlNodeToElement,
                      rlElementCoordinates, [&](double a, double b) { PBC_RL_SetPointInEdge(node, face, a, b); });
}

void Modeler::PBC_FB_SetPointInEdge(boost::shared_ptr<Node> node, std::vector<unsigned>& face, double a, double b)
{
    SetPointInEdge(static_cast<unsigned>(node->Id), face, a, b, fbNodeToEdge, fbEdgeParameter);
}

void Modeler::PBC_RL_SetPointInEdge(boost::shared_ptr<Node> node, std::vector<unsigned>& face, double a, double b)
{
    SetPointInEdge(static_cast<unsigned>(node->Id), face, a, b, rlNodeToEdge, rlEdgeParameter);
}

bool Modeler::PBC_LeftNodeIsFrontNode(unsigned nodeId, std::vector<unsigned>& partners, std::vector<unsigned>& deferred)
{
    for (std::size_t i = 0; i < partners.size(); ++i)
        if (Paired(fbNodeToNode, fbNodeToEdge, fbNodeToElement, partners[i]))
        {
            deferred.push_back(nodeId);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------- element transforms

void Modeler::PBC_IdVectorReDef(int position, std::vector<boost::shared_ptr<Node> >& partners,
                                std::vector<int>& nodeIds, Vector<int>& equationIds)
{
    std::size_t p = static_cast<std::size_t>(position);
    std::size_t m = equationIds.size() / 3;
    std::size_t n = partners.size();
    std::size_t m2 = m + n - 1;

    std::vector<int> ids;
    ids.reserve(m2);
    ids.insert(ids.end(), nodeIds.begin(), nodeIds.begin() + static_cast<std::ptrdiff_t>(p));
    for (std::size_t k = 0; k < n; ++k)
        ids.push_back(partners[k]->Id);
    ids.insert(ids.end(), nodeIds.begin() + static_cast<std::ptrdiff_t>(p + 1), nodeIds.end());

    Vector<int> equations;
    equations.resize(3 * m2);
    for (std::size_t b = 0; b < 3; ++b)
    {
        for (std::size_t i = 0; i < p; ++i)
            equations[b * m2 + i] = equationIds[b * m + i];
        for (std::size_t k = 0; k < n; ++k)
            equations[b * m2 + p + k] = static_cast<int>(partners[k]->GetDof(static_cast<unsigned>(b))->EquationId());
        for (std::size_t i = p + 1; i < m; ++i)
            equations[b * m2 + i + n - 1] = equationIds[b * m + i];
    }
    nodeIds.swap(ids);
    equationIds.swap(equations);
}

void Modeler::PBC_ResVectorReDef(int position, int oldSize, int newSize, std::vector<double>& weights,
                                 Vector<std::complex<double> >& f)
{
    std::size_t p = static_cast<std::size_t>(position);
    std::size_t m = static_cast<std::size_t>(oldSize) / 3;
    std::size_t m2 = static_cast<std::size_t>(newSize) / 3;
    Vector<std::complex<double> > g;
    g.resize(static_cast<std::size_t>(newSize), complexZero);
    std::size_t q = 0;
    for (std::size_t i = 0; i < m; ++i)
    {
        if (i != p)
        {
            g[q] = f[i];
            g[q + m2] = f[i + m];
            g[q + 2 * m2] = f[i + 2 * m];
            ++q;
            continue;
        }
        for (std::size_t k = 0; k < weights.size(); ++k)
        {
            g[q + k] = f[p] * weights[k];
            g[q + m2 + k] = f[p + m] * weights[k];
            g[q + 2 * m2 + k] = f[p + 2 * m] * weights[k];
        }
        q += weights.size();
    }
    f.swap(g);
}

void Modeler::PBC_ResVectorReDef_Rot(int position, int oldSize, int newSize, std::vector<double>& weights, int nodeId,
                                     Vector<std::complex<double> >& f)
{
    double s1 = 1.0, s2 = 0.0;
    if (rotationalPeriodicity)
        PBC_InvRot(static_cast<unsigned>(nodeId), s1, s2);
    std::size_t p = static_cast<std::size_t>(position);
    std::size_t m = static_cast<std::size_t>(oldSize) / 3;
    std::size_t n = weights.size();
    Vector<std::complex<double> > g;
    g.resize(static_cast<std::size_t>(newSize), complexZero);
    std::complex<double> fx = f[p], fy = f[p + m], fz = f[p + 2 * m];
    std::complex<double> rx = s1 * fx - s2 * fy;
    std::complex<double> ry = s2 * fx + s1 * fy;
    std::size_t d = 0;
    for (std::size_t j = 0; j < 3 * m; ++j)
    {
        std::complex<double> const* value = 0;
        if (j == p)
            value = &rx;
        else if (j == p + m)
            value = &ry;
        else if (j == p + 2 * m)
            value = &fz;
        if (!value)
        {
            g[d++] = f[j];
            continue;
        }
        for (std::size_t k = 0; k < n; ++k)
            g[d + k] = *value * weights[k];
        d += n;
    }
    f.swap(g);
}

namespace
{

// K' = T^T K T for one slave at position p replaced by weighted partners, with the rotation R of rows
// (a, b, 0), (-b, a, 0), (0, 0, 1) applied to the slave's x and y components when `rotate` is set.
void ReformMatrix(std::size_t p, std::size_t oldSize, std::size_t newSize, std::vector<double> const& w, bool rotate,
                  double a, double b, Matrix<std::complex<double> >& k)
{
    std::size_t m = oldSize / 3;
    std::size_t m2 = newSize / 3;
    std::size_t n = w.size();
    // Position of an old non-slave node in the new list.
    std::vector<std::size_t> to(m);
    for (std::size_t i = 0; i < m; ++i)
        to[i] = i < p ? i : i + n - 1;

    // Columns: K1 = K T, old rows by new columns.
    std::vector<std::vector<std::complex<double> > > k1(oldSize, std::vector<std::complex<double> >(newSize));
    for (std::size_t r = 0; r < oldSize; ++r)
    {
        Vector<std::complex<double> > const& row = k[static_cast<unsigned>(r)];
        std::vector<std::complex<double> >& out = k1[r];
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t j = 0; j < m; ++j)
                if (j != p)
                    out[c * m2 + to[j]] = row[c * m + j];
        std::complex<double> gx = row[p], gy = row[m + p], gz = row[2 * m + p];
        std::complex<double> rx = gx, ry = gy;
        if (rotate)
        {
            rx = a * gx - b * gy;
            ry = b * gx + a * gy;
        }
        for (std::size_t q = 0; q < n; ++q)
        {
            out[p + q] = w[q] * rx;
            out[m2 + p + q] = w[q] * ry;
            out[2 * m2 + p + q] = w[q] * gz;
        }
    }

    // Rows: K' = T^T K1.
    Matrix<std::complex<double> > result(static_cast<unsigned>(newSize), static_cast<unsigned>(newSize));
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < m; ++i)
            if (i != p)
            {
                Vector<std::complex<double> >& out = result[static_cast<unsigned>(c * m2 + to[i])];
                std::vector<std::complex<double> > const& in = k1[c * m + i];
                for (std::size_t col = 0; col < newSize; ++col)
                    out[col] = in[col];
            }
    std::vector<std::complex<double> > const& sx = k1[p];
    std::vector<std::complex<double> > const& sy = k1[m + p];
    std::vector<std::complex<double> > const& sz = k1[2 * m + p];
    for (std::size_t col = 0; col < newSize; ++col)
    {
        std::complex<double> rx = sx[col], ry = sy[col];
        if (rotate)
        {
            rx = a * sx[col] - b * sy[col];
            ry = b * sx[col] + a * sy[col];
        }
        for (std::size_t q = 0; q < n; ++q)
        {
            result[static_cast<unsigned>(p + q)][col] = w[q] * rx;
            result[static_cast<unsigned>(m2 + p + q)][col] = w[q] * ry;
            result[static_cast<unsigned>(2 * m2 + p + q)][col] = w[q] * sz[col];
        }
    }
    k = result;
}

} // namespace

void Modeler::PBC_StiffMatrixReDef(int position, int oldSize, int newSize, std::vector<double>& weights,
                                   Matrix<std::complex<double> >& k)
{
    ReformMatrix(static_cast<std::size_t>(position), static_cast<std::size_t>(oldSize),
                 static_cast<std::size_t>(newSize), weights, false, 1.0, 0.0, k);
}

void Modeler::PBC_StiffMatrixReDef_Rot(int position, int oldSize, int newSize, std::vector<double>& weights,
                                       int nodeId, Matrix<std::complex<double> >& k)
{
    double a = 1.0, b = 0.0;
    if (rotationalPeriodicity)
        PBC_InvRot(static_cast<unsigned>(nodeId), a, b);
    ReformMatrix(static_cast<std::size_t>(position), static_cast<std::size_t>(oldSize),
                 static_cast<std::size_t>(newSize), weights, true, a, b, k);
}

namespace
{

// Gives the position the single partner's node id and equation ids.
void Relabel(Modeler& modeler, unsigned partnerId, int position, std::vector<int>& nodeIds, Vector<int>& equationIds)
{
    boost::shared_ptr<Node> partner = modeler.NodeOfId(static_cast<int>(partnerId), "periodic transform");
    std::size_t p = static_cast<std::size_t>(position);
    std::size_t m = equationIds.size() / 3;
    nodeIds[p] = partner->Id;
    for (unsigned c = 0; c < 3; ++c)
        equationIds[c * m + p] = static_cast<int>(partner->GetDof(c)->EquationId());
}

void Partners(Modeler& modeler, std::vector<unsigned> const& ids, std::vector<boost::shared_ptr<Node> >& nodes)
{
    nodes.clear();
    for (std::size_t i = 0; i < ids.size(); ++i)
        nodes.push_back(modeler.NodeOfId(static_cast<int>(ids[i]), "periodic transform"));
}

std::vector<unsigned> const& Stored(std::map<unsigned, std::vector<unsigned> > const& map, int nodeId,
                                    std::size_t expected)
{
    std::map<unsigned, std::vector<unsigned> >::const_iterator found = map.find(static_cast<unsigned>(nodeId));
    if (found == map.end() || found->second.size() != expected)
    {
        std::ostringstream message;
        message << "periodic transform: node " << nodeId << " has no complete periodic partner record";
        throw std::logic_error(message.str());
    }
    return found->second;
}

std::vector<double> EdgePartnerWeights(std::map<unsigned, double>& parameter, int nodeId)
{
    std::vector<double> weights;
    EdgeWeights(parameter[static_cast<unsigned>(nodeId)], weights);
    return weights;
}

std::vector<double> FacePartnerWeights(std::map<unsigned, std::vector<double> >& coordinates, int nodeId)
{
    std::vector<double> const& local = coordinates[static_cast<unsigned>(nodeId)];
    std::vector<double> weights;
    TriangleWeights(local[0], local[1], weights);
    return weights;
}

// Replaces the slave at `position` by the partners `ids`: relabels the element's ids, lets
// `reform(oldSize, newSize)` carry the matrix or vector over and moves `position` to the last partner.
template <class TReform>
void ReplaceByPartners(Modeler& modeler, std::vector<unsigned> const& ids, int& position, std::vector<int>& nodeIds,
                       Vector<int>& equationIds, TReform reform)
{
    std::vector<boost::shared_ptr<Node> > partners;
    Partners(modeler, ids, partners);
    int oldSize = static_cast<int>(equationIds.size());
    modeler.PBC_IdVectorReDef(position, partners, nodeIds, equationIds);
    reform(oldSize, static_cast<int>(equationIds.size()));
    position += static_cast<int>(partners.size()) - 1;
}

} // namespace

void Modeler::PBC_FB_NodeToNode_cID(int nodeId, int position, std::vector<int>& nodeIds, Vector<int>& equationIds)
{
    Relabel(*this, fbNodeToNode.find(static_cast<unsigned>(nodeId))->second, position, nodeIds, equationIds);
}

void Modeler::PBC_RL_NodeToNode_TR(int nodeId, int position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                   Vector<std::complex<double> >& f)
{
    Relabel(*this, rlNodeToNode.find(static_cast<unsigned>(nodeId))->second, position, nodeIds, equationIds);
    std::vector<double> weights(1, 1.0);
    int size = static_cast<int>(equationIds.size());
    PBC_ResVectorReDef_Rot(position, size, size, weights, nodeId, f);
}

void Modeler::PBC_RL_NodeToNode_TKT(int nodeId, int position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                    Matrix<std::complex<double> >& k)
{
    Relabel(*this, rlNodeToNode.find(static_cast<unsigned>(nodeId))->second, position, nodeIds, equationIds);
    std::vector<double> weights(1, 1.0);
    int size = static_cast<int>(equationIds.size());
    PBC_StiffMatrixReDef_Rot(position, size, size, weights, nodeId, k);
}

void Modeler::PBC_FB_NodeToEdge_TR(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                   Vector<std::complex<double> >& f)
{
    std::vector<unsigned> const& ids = Stored(fbNodeToEdge, nodeId, 3);
    std::vector<double> weights = EdgePartnerWeights(fbEdgeParameter, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_ResVectorReDef(position, oldSize, newSize, weights, f);
    });
}

void Modeler::PBC_FB_NodeToEdge_TKT(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                    Matrix<std::complex<double> >& k)
{
    std::vector<unsigned> const& ids = Stored(fbNodeToEdge, nodeId, 3);
    std::vector<double> weights = EdgePartnerWeights(fbEdgeParameter, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_StiffMatrixReDef(position, oldSize, newSize, weights, k);
    });
}

void Modeler::PBC_FB_NodeToElement_TR(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                      Vector<std::complex<double> >& f)
{
    std::vector<unsigned> const& ids = Stored(fbNodeToElement, nodeId, 6);
    std::vector<double> weights = FacePartnerWeights(fbElementCoordinates, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_ResVectorReDef(position, oldSize, newSize, weights, f);
    });
}

void Modeler::PBC_FB_NodeToElement_TKT(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                       Matrix<std::complex<double> >& k)
{
    std::vector<unsigned> const& ids = Stored(fbNodeToElement, nodeId, 6);
    std::vector<double> weights = FacePartnerWeights(fbElementCoordinates, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_StiffMatrixReDef(position, oldSize, newSize, weights, k);
    });
}

void Modeler::PBC_RL_NodeToEdge_TR(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                   Vector<std::complex<double> >& f)
{
    std::vector<unsigned> const& ids = Stored(rlNodeToEdge, nodeId, 3);
    std::vector<double> weights = EdgePartnerWeights(rlEdgeParameter, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_ResVectorReDef_Rot(position, oldSize, newSize, weights, nodeId, f);
    });
}

void Modeler::PBC_RL_NodeToEdge_TKT(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                    Matrix<std::complex<double> >& k)
{
    std::vector<unsigned> const& ids = Stored(rlNodeToEdge, nodeId, 3);
    std::vector<double> weights = EdgePartnerWeights(rlEdgeParameter, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_StiffMatrixReDef_Rot(position, oldSize, newSize, weights, nodeId, k);
    });
}

void Modeler::PBC_RL_NodeToElement_TR(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                      Vector<std::complex<double> >& f)
{
    std::vector<unsigned> const& ids = Stored(rlNodeToElement, nodeId, 6);
    std::vector<double> weights = FacePartnerWeights(rlElementCoordinates, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_ResVectorReDef_Rot(position, oldSize, newSize, weights, nodeId, f);
    });
}

void Modeler::PBC_RL_NodeToElement_TKT(int nodeId, int& position, std::vector<int>& nodeIds, Vector<int>& equationIds,
                                       Matrix<std::complex<double> >& k)
{
    std::vector<unsigned> const& ids = Stored(rlNodeToElement, nodeId, 6);
    std::vector<double> weights = FacePartnerWeights(rlElementCoordinates, nodeId);
    ReplaceByPartners(*this, ids, position, nodeIds, equationIds, [&](int oldSize, int newSize) {
        PBC_StiffMatrixReDef_Rot(position, oldSize, newSize, weights, nodeId, k);
    });
}

namespace
{

void CheckSizes(std::vector<int> const& nodeIds, Vector<int> const& equationIds)
{
    if (equationIds.size() != 3 * nodeIds.size())
    {
        std::ostringstream message;
        message << "periodic transform: an element with " << nodeIds.size() << " nodes has " << equationIds.size()
                << " equation ids";
        throw std::logic_error(message.str());
    }
}

// One pass over the element's nodes as they were on entry; `position` follows each node's place in the
// growing list. Partners inserted by a pass are left to the next pass of the chain. A node paired to a
// node, an edge or a face of one direction is replaced by `byNode`, `byEdge` or `byFace`.
template <class TByNode, class TByEdge, class TByFace>
void TransformElement(std::map<unsigned, unsigned> const& toNode,
                      std::map<unsigned, std::vector<unsigned> > const& toEdge,
                      std::map<unsigned, std::vector<unsigned> > const& toElement, std::vector<int>& nodeIds,
                      Vector<int>& equationIds, TByNode byNode, TByEdge byEdge, TByFace byFace)
{
    if (!AnyPairing(toNode, toEdge, toElement))
        return;
    CheckSizes(nodeIds, equationIds);
    std::vector<int> entry = nodeIds;
    int position = 0;
    for (std::size_t i = 0; i < entry.size(); ++i, ++position)
    {
        unsigned id = static_cast<unsigned>(entry[i]);
        if (toNode.count(id))
            byNode(entry[i], position);
        else if (toEdge.count(id))
            byEdge(entry[i], position);
        else if (toElement.count(id))
            byFace(entry[i], position);
    }
}

} // namespace

void Modeler::PBC_FrontBack_TKT(std::vector<int>& nodeIds, Vector<int>& equationIds, Matrix<std::complex<double> >& k)
{
    TransformElement(fbNodeToNode, fbNodeToEdge, fbNodeToElement, nodeIds, equationIds,
        [&](int id, int& position) { PBC_FB_NodeToNode_cID(id, position, nodeIds, equationIds); },
        [&](int id, int& position) { PBC_FB_NodeToEdge_TKT(id, position, nodeIds, equationIds, k); },
        [&](int id, int& position) { PBC_FB_NodeToElement_TKT(id, position, nodeIds, equationIds, k); });
}

void Modeler::PBC_RightLeft_TKT(std::vector<int>& nodeIds, Vector<int>& equationIds, Matrix<std::complex<double> >& k)
{
    TransformElement(rlNodeToNode, rlNodeToEdge, rlNodeToElement, nodeIds, equationIds,
        [&](int id, int& position) { PBC_RL_NodeToNode_TKT(id, position, nodeIds, equationIds, k); },
        [&](int id, int& position) { PBC_RL_NodeToEdge_TKT(id, position, nodeIds, equationIds, k); },
        [&](int id, int& position) { PBC_RL_NodeToElement_TKT(id, position, nodeIds, equationIds, k); });
}

void Modeler::PBC_FrontBack_TR(std::vector<int>& nodeIds, Vector<int>& equationIds, Vector<std::complex<double> >& f)
{
    TransformElement(fbNodeToNode, fbNodeToEdge, fbNodeToElement, nodeIds, equationIds,
        [&](int id, int& position) { PBC_FB_NodeToNode_cID(id, position, nodeIds, equationIds); },
        [&](int id, int& position) { PBC_FB_NodeToEdge_TR(id, position, nodeIds, equationIds, f); },
        [&](int id, int& position) { PBC_FB_NodeToElement_TR(id, position, nodeIds, equationIds, f); });
}

void Modeler::PBC_RightLeft_TR(std::vector<int>& nodeIds, Vector<int>& equationIds, Vector<std::complex<double> >& f)
{
    TransformElement(rlNodeToNode, rlNodeToEdge, rlNodeToElement, nodeIds, equationIds,
        [&](int id, int& position) { PBC_RL_NodeToNode_TR(id, position, nodeIds, equationIds, f); },
        [&](int id, int& position) { PBC_RL_NodeToEdge_TR(id, position, nodeIds, equationIds, f); },
        [&](int id, int& position) { PBC_RL_NodeToElement_TR(id, position, nodeIds, equationIds, f); });
}

void Modeler::PortPeriodicContactTransforms(std::vector<int>& nodeIds, Vector<int>& equationIds,
                                            Matrix<std::complex<double> >& k, Vector<std::complex<double> >& f)
{
    std::vector<int> rhsNodeIds = nodeIds;
    Vector<int> rhsEquationIds = equationIds;
    PBC_FrontBack_TKT(nodeIds, equationIds, k);
    PBC_RightLeft_TKT(nodeIds, equationIds, k);
    PBC_FrontBack_TKT(nodeIds, equationIds, k);
    ContactHO_TKT(nodeIds, equationIds, k);
    PBC_FrontBack_TR(rhsNodeIds, rhsEquationIds, f);
    PBC_RightLeft_TR(rhsNodeIds, rhsEquationIds, f);
    PBC_FrontBack_TR(rhsNodeIds, rhsEquationIds, f);
    ContactHO_TR(rhsNodeIds, rhsEquationIds, f);
}

// ---------------------------------------------------------------------------- after the solve

namespace
{

// Partner ids and weights of a slave in one direction; false when the node is no slave there.
bool SlavePartners(unsigned id, std::map<unsigned, unsigned> const& toNode,
                   std::map<unsigned, std::vector<unsigned> > const& toEdge, std::map<unsigned, double> const& parameter,
                   std::map<unsigned, std::vector<unsigned> > const& toElement,
                   std::map<unsigned, std::vector<double> > const& coordinates, std::vector<unsigned>& partners,
                   std::vector<double>& weights)
{
    std::map<unsigned, unsigned>::const_iterator node = toNode.find(id);
    if (node != toNode.end())
    {
        partners.assign(1, node->second);
        weights.assign(1, 1.0);
        return true;
    }
    std::map<unsigned, std::vector<unsigned> >::const_iterator edge = toEdge.find(id);
    if (edge != toEdge.end())
    {
        partners = edge->second;
        std::map<unsigned, double>::const_iterator t = parameter.find(id);
        EdgeWeights(t == parameter.end() ? 0.0 : t->second, weights);
        return true;
    }
    std::map<unsigned, std::vector<unsigned> >::const_iterator element = toElement.find(id);
    if (element != toElement.end())
    {
        partners = element->second;
        std::map<unsigned, std::vector<double> >::const_iterator local = coordinates.find(id);
        if (local == coordinates.end() || local->second.size() < 2)
            TriangleWeights(0.0, 0.0, weights);
        else
            TriangleWeights(local->second[0], local->second[1], weights);
        return true;
    }
    return false;
}

} // namespace

// Interpolates the partners' field and writes it to the slave, rotated by (a, b).
static void SetSlaveField(Modeler& modeler, Node& slave, std::vector<unsigned> const& partners,
                          std::vector<double> const& weights, double a, double b)
{
    std::complex<double> e[3] = {modeler.complexZero, modeler.complexZero, modeler.complexZero};
    for (std::size_t k = 0; k < partners.size() && k < weights.size(); ++k)
    {
        Node& partner = *modeler.NodeOfId(static_cast<int>(partners[k]), "periodic back-transform");
        e[0] += weights[k] * (*modeler.model)(cEx, partner);
        e[1] += weights[k] * (*modeler.model)(cEy, partner);
        e[2] += weights[k] * (*modeler.model)(cEz, partner);
    }
    (*modeler.model)(cEx, slave) = a * e[0] + b * e[1];
    (*modeler.model)(cEy, slave) = -b * e[0] + a * e[1];
    (*modeler.model)(cEz, slave) = e[2];
}

void Modeler::UpdateCoordEPBC()
{
    std::vector<unsigned> deferred;
    UpdateCoord_RL_PBC(deferred);
    UpdateCoord_FB_PBC();
    UpdateCoord_LF_PBC(deferred);
}

void Modeler::UpdateCoord_RL_PBC(std::vector<unsigned>& deferred)
{
    if (!AnyPairing(rlNodeToNode, rlNodeToEdge, rlNodeToElement))
        return;
    Vector<boost::shared_ptr<Node> > nodes = model->GetNodesArray();
    std::vector<unsigned> partners;
    std::vector<double> weights;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        unsigned id = static_cast<unsigned>(nodes[i]->Id);
        if (!SlavePartners(id, rlNodeToNode, rlNodeToEdge, rlEdgeParameter, rlNodeToElement, rlElementCoordinates,
                           partners, weights))
            continue;
        if (PBC_LeftNodeIsFrontNode(id, partners, deferred))
            continue;
        double a = 1.0, b = 0.0;
        if (rotationalPeriodicity)
            PBC_InvRot(id, a, b);
        SetSlaveField(*this, *nodes[i], partners, weights, a, b);
    }
}

void Modeler::UpdateCoord_FB_PBC()
{
    if (!AnyPairing(fbNodeToNode, fbNodeToEdge, fbNodeToElement))
        return;
    Vector<boost::shared_ptr<Node> > nodes = model->GetNodesArray();
    std::vector<unsigned> partners;
    std::vector<double> weights;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        unsigned id = static_cast<unsigned>(nodes[i]->Id);
        if (!SlavePartners(id, fbNodeToNode, fbNodeToEdge, fbEdgeParameter, fbNodeToElement, fbElementCoordinates,
                           partners, weights))
            continue;
        SetSlaveField(*this, *nodes[i], partners, weights, 1.0, 0.0);
    }
}

void Modeler::UpdateCoord_LF_PBC(std::vector<unsigned>& deferred)
{
    std::vector<unsigned> partners;
    std::vector<double> weights;
    for (std::size_t i = 0; i < deferred.size(); ++i)
    {
        unsigned id = deferred[i];
        if (!SlavePartners(id, rlNodeToNode, rlNodeToEdge, rlEdgeParameter, rlNodeToElement, rlElementCoordinates,
                           partners, weights))
            continue;
        double a = 1.0, b = 0.0;
        if (rotationalPeriodicity)
            PBC_InvRot(id, a, b);
        SetSlaveField(*this, *NodeOfId(static_cast<int>(id), "periodic back-transform"), partners, weights, a, b);
    }
}

} // namespace Oxlume
