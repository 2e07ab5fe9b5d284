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
    int line = 0;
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

} // namespace ModelerRecords
} // namespace Oxlume

#endif
