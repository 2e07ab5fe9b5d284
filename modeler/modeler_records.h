#ifndef TIRVO_MODELER_MODELER_RECORDS_H
#define TIRVO_MODELER_MODELER_RECORDS_H

// The records the Modeler keeps that serve many concerns: statement places, elements and faces by
// their corners, and the node-keyed maps of face normals and high-order entries. The Modeler names
// them as its own types (Modeler::StatementPlace and so on); the records of one concern live in
// that concern's header (modeler_statements.h, modeler_contact.h, modeler_ports.h and so on).

#include <cstddef>
#include <map>
#include <vector>

#include "core/oxlume.h"

namespace Oxlume
{
namespace ModelerRecords
{

// Node id -> normals (one per face) and node id -> node-id entries (high-order nodes, periodic faces).
typedef std::map<unsigned, std::vector<std::vector<double> > > FaceNormalMap;
typedef std::map<unsigned, std::vector<std::vector<unsigned> > > EntryMap;

// Where a statement was written: a script (an index into the Modeler's statementScripts) and a 1-based line.
// Line 0 stands for no known place: the operation was not called by a statement of a script.
struct StatementPlace
{
    int script = -1;
    long long line = 0; // a script may have more lines than an int counts
};

// An element or face by its kind (a Modeler::ElementKind), its corners (sorted; for wall faces turned so that the smallest
// id comes first, which keeps the turning sense) and, for the kinds that may be given again with
// other data, that data (source and impedance property id, integration region).
struct ElementKey
{
    int kind;
    int corners[4];
    double data;
    bool operator==(ElementKey const& o) const;
};
struct ElementKeyHash
{
    std::size_t operator()(ElementKey const& k) const;
};

// A copy of a point of the whole model: a node tied node to node by periodic faces, directly or along
// a chain of such ties, to the point's root (the node that no such tie leads on from), and the turn
// that brings a vector at the node to the root's orientation, (a x - b y, b x + a y, z): the ties'
// rotations composed, none (`turned` false) where every tie of the chain is a translation.
struct TiedCopy
{
    unsigned node = 0;
    bool turned = false;
    double a = 1.0, b = 0.0;
};
// The points of the whole model that more than one node holds, by their roots: each root's other copies.
typedef std::map<unsigned, std::vector<TiedCopy> > TiedPoints;

} // namespace ModelerRecords
} // namespace Oxlume

#endif
