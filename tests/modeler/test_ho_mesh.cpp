// Cutting high-order tetrahedra into linear ones for the result mesh.

#include "fields_test_support.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace
{

struct HOMesh : public FieldsFixture
{
    typedef std::vector<std::vector<int> > Rows;

    // A skewed tetrahedron, so that no cut row can be degenerate by accident of symmetry.
    void AddTetrahedron()
    {
        AddNode(0.1, 0.0, 0.2);
        AddNode(1.3, 0.1, 0.0);
        AddNode(0.2, 1.1, 0.1);
        AddNode(0.3, 0.4, 0.9);
    }

    double SignedVolume(int a, int b, int c, int d)
    {
        Oxlume::Node& p = NodeAt(a);
        double u[3][3];
        int const others[3] = {b, c, d};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                u[r][k] = NodeAt(others[r])[k] - p[k];
        return (u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) - u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0])) /
               6.0;
    }

    // Signed volume of the tetrahedron of four points.
    static double Volume(double const* a, double const* b, double const* c, double const* d)
    {
        double u[3][3];
        for (int k = 0; k < 3; ++k)
        {
            u[0][k] = b[k] - a[k];
            u[1][k] = c[k] - a[k];
            u[2][k] = d[k] - a[k];
        }
        return (u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) - u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0])) /
               6.0;
    }

    // Whether the point lies inside the linear tetrahedron of a cut row (its four node ids).
    bool Contains(std::vector<int> const& row, double const* p)
    {
        double v[4][3];
        for (int n = 0; n < 4; ++n)
            for (int c = 0; c < 3; ++c)
                v[n][c] = NodeAt(row[n])[c];
        double const whole = Volume(v[0], v[1], v[2], v[3]);
        double const parts[4] = {Volume(p, v[1], v[2], v[3]), Volume(v[0], p, v[2], v[3]), Volume(v[0], v[1], p, v[3]),
                                 Volume(v[0], v[1], v[2], p)};
        for (double part : parts)
            if (part / whole < -1e-12)
                return false;
        return true;
    }
};

} // namespace

TEST_F(HOMesh, QuadraticElementGivesEightPiecesWithItsMaterial)
{
    Option("2nd");
    AddTetrahedron();
    int corners[4] = {1, 2, 3, 4};
    modeler->CreateHONodes(corners);
    std::vector<int> list;
    modeler->PushHONodesOnVolume(corners, list);
    Rows rows;
    modeler->CutIntoLinearTetrahedra(corners, 7, rows);
    ASSERT_EQ(8u, rows.size());
    // corner 0, the nodes of edges 0-1, 2-0 and 0-3
    EXPECT_EQ(std::vector<int>({list[0], list[4], list[6], list[7], 7}), rows[0]);
    EXPECT_EQ(std::vector<int>({list[7], list[8], list[6], list[9], 7}), rows[7]);
    for (auto const& row : rows)
        EXPECT_EQ(7, row[4]);

    // The quadratic cut on its own takes the ten ids directly.
    Rows direct;
    Oxlume::Modeler::CutQuadraticTetrahedron(list.data(), 7, direct);
    EXPECT_EQ(rows, direct);
}

// The pieces fill the element exactly, use every node, and keep the parent's orientation except
// rows 5, 6 and 9 of the cubic cut.
TEST_F(HOMesh, PiecesFillTheElementAndUseEveryNode)
{
    struct Case
    {
        char const* order;
        std::size_t pieces;
        std::set<std::size_t> reversed;
    } const cases[] = {{"1st", 1, {}}, {"2nd", 8, {}}, {"3rd", 27, {4, 5, 8}}, {"4th", 64, {}}};
    for (auto const& c : cases)
    {
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Option(c.order);
        AddTetrahedron();
        int corners[4] = {1, 2, 3, 4};
        modeler->CreateHONodes(corners);
        Rows rows;
        modeler->CutIntoLinearTetrahedra(corners, 3, rows);
        ASSERT_EQ(c.pieces, rows.size()) << c.order;

        double const parent = SignedVolume(1, 2, 3, 4);
        double total = 0.0;
        std::set<int> used;
        for (std::size_t r = 0; r < rows.size(); ++r)
        {
            double v = SignedVolume(rows[r][0], rows[r][1], rows[r][2], rows[r][3]);
            EXPECT_EQ(c.reversed.count(r) == 1, v * parent < 0.0) << c.order << " row " << r + 1;
            EXPECT_GT(std::fabs(v), 1e-6 * std::fabs(parent)) << c.order << " row " << r + 1;
            total += std::fabs(v);
            used.insert(rows[r].begin(), rows[r].begin() + 4);
        }
        EXPECT_NEAR(std::fabs(parent), total, 1e-12) << c.order;
        EXPECT_EQ(model->GetNodesArray().size(), used.size()) << c.order;
    }
}

// Pieces of the right volume that use every node may still overlap and leave a hole of the same
// volume: every point of the element must lie in exactly one piece.
TEST_F(HOMesh, EveryPointOfTheElementLiesInExactlyOnePiece)
{
    for (char const* order : {"2nd", "3rd", "4th"})
    {
        SCOPED_TRACE(order);
        model.reset(new Oxlume::Model());
        modeler.reset(new Oxlume::Modeler(model));
        Option(order);
        AddTetrahedron();
        int corners[4] = {1, 2, 3, 4};
        modeler->CreateHONodes(corners);
        Rows rows;
        modeler->CutIntoLinearTetrahedra(corners, 1, rows);

        // Points on a lattice of the element's barycentric coordinates, offset so that none lies
        // on a face of a piece (those lie where a coordinate is a multiple of 1/4 or 1/3).
        int const steps = 11;
        double const denominator = steps + 1.37;
        std::size_t points = 0;
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; i + j <= steps; ++j)
                for (int k = 0; i + j + k <= steps; ++k)
                {
                    double const l1 = (i + 0.31) / denominator, l2 = (j + 0.17) / denominator,
                                 l3 = (k + 0.43) / denominator;
                    double const l0 = 1.0 - l1 - l2 - l3;
                    if (l0 <= 0.0)
                        continue;
                    double p[3];
                    for (int c = 0; c < 3; ++c)
                        p[c] = l0 * NodeAt(1)[c] + l1 * NodeAt(2)[c] + l2 * NodeAt(3)[c] + l3 * NodeAt(4)[c];
                    int holders = 0;
                    for (auto const& row : rows)
                        holders += Contains(row, p) ? 1 : 0;
                    EXPECT_EQ(1, holders) << "point (" << l1 << ", " << l2 << ", " << l3 << ")";
                    ++points;
                }
        EXPECT_GT(points, 200u);
    }
}

TEST_F(HOMesh, QuarticInteriorNodeOnlyInTheCentralParts)
{
    Option("4th");
    AddTetrahedron();
    int corners[4] = {1, 2, 3, 4};
    modeler->CreateHONodes(corners);
    std::vector<int> list;
    modeler->PushHONodesOnVolume(corners, list);
    Rows rows;
    modeler->CutIntoLinearTetrahedra(corners, 1, rows);
    std::size_t uses = 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
    {
        if (std::find(rows[r].begin(), rows[r].begin() + 4, list[34]) == rows[r].begin() + 4)
            continue;
        ++uses;
        EXPECT_GE(r, 32u) << "row " << r + 1; // parts 5 to 8 are rows 33 to 64
    }
    EXPECT_GT(uses, 0u);
}

TEST_F(HOMesh, ElementWithoutItsHighOrderNodesIsRefused)
{
    AddTetrahedron();
    int corners[4] = {1, 2, 3, 4};
    Rows rows;
    for (char const* order : {"2nd", "3rd", "4th"})
    {
        Option(order);
        EXPECT_THROW(modeler->CutIntoLinearTetrahedra(corners, 1, rows), std::invalid_argument) << order;
    }
    int unknown[4] = {1, 2, 3, 5};
    Option("1st");
    EXPECT_THROW(modeler->CutIntoLinearTetrahedra(unknown, 1, rows), std::out_of_range);
    EXPECT_TRUE(rows.empty());
}
