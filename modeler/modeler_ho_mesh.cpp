// Cutting of high-order tetrahedra into linear ones for the result mesh, so that the
// post-processor shows the field at every high-order node.
//
// A quadratic tetrahedron is cut into its four corner tetrahedra and four tetrahedra filling the
// central octahedron; a cubic one into 27 and a quartic one, through eight quadratic parts, into
// 64. Every node of the element is used and the pieces fill it exactly. The tables index the
// canonical node list (corners, edge nodes, face nodes, interior node).

#include "modeler/modeler.h"

#include <sstream>

namespace Oxlume
{

namespace
{

int const QuadraticCut[8][4] = {{0, 4, 6, 7}, {4, 1, 5, 8}, {6, 5, 2, 9}, {7, 8, 9, 3},
                                {6, 4, 5, 8}, {6, 8, 5, 9}, {7, 4, 6, 8}, {7, 8, 6, 9}};

// Rows 1 to 19 of the cubic cut; the last eight pieces are the quadratic cut of the corner
// tetrahedron at vertex 3 (CubicCornerPart).
int const CubicCut[19][4] = {{0, 4, 9, 10},   {4, 10, 17, 9},  {9, 19, 10, 17}, {4, 16, 9, 17},
                             {16, 9, 19, 17}, {16, 18, 17, 19}, {4, 5, 16, 17},  {17, 12, 5, 16},
                             {18, 17, 12, 16}, {5, 6, 16, 12},  {6, 16, 12, 18}, {5, 1, 6, 12},
                             {16, 6, 7, 18},  {8, 7, 2, 14},   {9, 16, 8, 19},  {19, 18, 16, 8},
                             {19, 8, 14, 18}, {7, 16, 18, 8},  {18, 14, 7, 8}};
int const CubicCornerPart[10] = {10, 12, 14, 3, 17, 18, 19, 11, 13, 15};

// The quartic tetrahedron as eight quadratic parts: the corner tetrahedra at vertices 0 to 3,
// then four filling the central octahedron.
int const QuarticParts[8][10] = {{0, 5, 11, 14, 4, 22, 12, 13, 25, 31},  {5, 1, 8, 17, 6, 7, 23, 26, 16, 28},
                                 {11, 8, 2, 20, 24, 9, 10, 32, 29, 19}, {14, 17, 20, 3, 27, 30, 33, 15, 18, 21},
                                 {11, 5, 8, 17, 22, 23, 24, 34, 26, 28}, {11, 17, 8, 20, 34, 28, 24, 32, 30, 29},
                                 {14, 5, 11, 17, 25, 22, 31, 27, 26, 34}, {14, 17, 11, 20, 27, 34, 31, 33, 30, 32}};

void AddRow(int a, int b, int c, int d, int propertyId, std::vector<std::vector<int> >& rows)
{
    std::vector<int> row(5);
    row[0] = a;
    row[1] = b;
    row[2] = c;
    row[3] = d;
    row[4] = propertyId;
    rows.push_back(row);
}

} // namespace

void Modeler::CutQuadraticTetrahedron(int const* nodes, int propertyId, std::vector<std::vector<int> >& rows)
{
    for (int r = 0; r < 8; ++r)
        AddRow(nodes[QuadraticCut[r][0]], nodes[QuadraticCut[r][1]], nodes[QuadraticCut[r][2]],
               nodes[QuadraticCut[r][3]], propertyId, rows);
}

void Modeler::CutIntoLinearTetrahedra(int* corners, int propertyId, std::vector<std::vector<int> >& rows)
{
    static char const* const operation = "PrintHOMesh";
    if (elementOrder < 1 || elementOrder > 4)
    {
        std::ostringstream message;
        message << operation << ": element order " << elementOrder << " is not one of 1 to 4";
        throw std::invalid_argument(message.str());
    }
    std::vector<int> list;
    PushHONodesOnVolume(corners, list);
    // The ids are checked, and the list must be complete: the tables read every position.
    std::vector<boost::shared_ptr<Node> > nodes;
    FetchNodes(list, VolumeNodeCount(), operation, nodes);

    switch (elementOrder)
    {
    case 1:
        AddRow(list[0], list[1], list[2], list[3], propertyId, rows);
        break;
    case 2:
        CutQuadraticTetrahedron(&list[0], propertyId, rows);
        break;
    case 3:
    {
        for (int r = 0; r < 19; ++r)
            AddRow(list[CubicCut[r][0]], list[CubicCut[r][1]], list[CubicCut[r][2]], list[CubicCut[r][3]],
                   propertyId, rows);
        int part[10];
        for (int i = 0; i < 10; ++i)
            part[i] = list[CubicCornerPart[i]];
        CutQuadraticTetrahedron(part, propertyId, rows);
        break;
    }
    default:
        for (int q = 0; q < 8; ++q)
        {
            int part[10];
            for (int i = 0; i < 10; ++i)
                part[i] = list[QuarticParts[q][i]];
            CutQuadraticTetrahedron(part, propertyId, rows);
        }
        break;
    }
}

} // namespace Oxlume
