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
