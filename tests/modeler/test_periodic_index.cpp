// Periodic boundaries: the index of a key's master faces answers exactly as the passes over all the
// faces do (the nearest node with its ties, the faces around a node, the faces whose box holds a point).

#include "modeler_test_support.h"

#include <algorithm>
#include <cmath>

#include "modeler/periodic_master_index.h"
#include "modeler/periodic_support.h"

namespace periodic = Oxlume::periodic;

namespace
{

struct Layout
{
    char const* name;
    bool rightLeft;
    bool rotation;
};

Layout const kLayouts[] = {
    {"front-back: x and y of faces z = 1", false, false},
    {"right-left translation: y and z of faces x = 0", true, false},
    {"right-left rotation: the left side in y = 0, x > 0", true, true},
};

// A side of 4 x 4 cells of 1/4 in its matching coordinates (u, v), two 6-node triangles a cell, its
// nodes on a lattice of 1/8 placed by `at(u, v)`. The cells with u >= 1/2 take nodes of their own on
// the line u = 1/2, at the places of the others' (a slit: two nodes at one place), and the faces come
// in a scrambled order, so that a node's last entry is nowhere near its first.
struct Side
{
    periodic::FaceList faces;
    std::vector<unsigned> nodes;
};

template <class TAdd>
Side MakeSide(TAdd add)
{
    Side side;
    unsigned lattice[9][9], slit[9];
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
        {
            lattice[i][j] = add(i / 8.0, j / 8.0);
            side.nodes.push_back(lattice[i][j]);
        }
    for (int j = 0; j <= 8; ++j)
    {
        slit[j] = add(0.5, j / 8.0);
        side.nodes.push_back(slit[j]);
    }
    auto id = [&](int i, int j, bool right) { return right && i == 4 ? slit[j] : lattice[i][j]; };
    periodic::FaceList faces;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
        {
            int const i = 2 * a, j = 2 * b;
            bool const right = a >= 2;
            faces.push_back({id(i, j, right), id(i + 2, j, right), id(i + 2, j + 2, right), id(i + 1, j, right),
                             id(i + 2, j + 1, right), id(i + 1, j + 1, right)});
            faces.push_back({id(i, j, right), id(i + 2, j + 2, right), id(i, j + 2, right), id(i + 1, j + 1, right),
                             id(i + 1, j + 2, right), id(i, j + 1, right)});
        }
    for (std::size_t f = 0; f < faces.size(); ++f)
        side.faces.push_back(faces[(f * 13) % faces.size()]);
    return side;
}

} // namespace

TEST_F(ModelerFixture, PeriodicIndexAnswersAsThePassesOverAllFaces)
{
    Option("2nd");
    for (Layout const& layout : kLayouts)
    {
        SCOPED_TRACE(layout.name);
        // Lengths of powers of two: distances, box bounds and the points checked meet exactly.
        modeler->periodicTolerance = 1.0 / 64;
        modeler->periodicReach = 0.0;
        modeler->rotationalPeriodicity = layout.rotation;
        modeler->periodicLeftDirection[0] = layout.rotation ? 1.0 : 0.0;
        modeler->periodicLeftDirection[1] = layout.rotation ? 0.0 : 1.0;
        Side side = MakeSide([&](double u, double v) {
            if (!layout.rightLeft)
                return static_cast<unsigned>(AddNode(u, v, 1.0));
            return static_cast<unsigned>(layout.rotation ? AddNode(u, 0.0, v) : AddNode(0.0, u, v));
        });
        periodic::MasterIndex const index(*modeler, side.faces, layout.rightLeft);

        // Dependent nodes on a lattice of 1/64 over the side and around it: many stand at equal
        // distances from two or more nodes, two of them at one place. Under rotation half of them
        // lie at 90 degrees (the distance from the axis exact) and half at 30 degrees.
        int mismatches = 0;
        for (int i = -16; i <= 80; ++i)
            for (int j = -16; j <= 80; ++j)
            {
                double const u = i / 64.0, v = j / 64.0;
                double const turn = (i + j) % 2 ? 3.141592653589793 / 6 : 3.141592653589793 / 2;
                int const id = !layout.rightLeft ? AddNode(u, v, 0.0)
                                                 : layout.rotation ? AddNode(u * std::cos(turn), u * std::sin(turn), v)
                                                                   : AddNode(2.0, u, v);
                boost::shared_ptr<Oxlume::Node> slave = model->GetNode(id - 1);
                int const pass = layout.rightLeft ? modeler->PBC_RL_SearchNearestNode(slave, side.faces)
                                                  : modeler->PBC_FB_SearchNearestNode(slave, side.faces);
                if (static_cast<int>(index.NearestNode(slave)) != pass && ++mismatches <= 5)
                    ADD_FAILURE() << "nearest node of (" << u << ", " << v << "): " << index.NearestNode(slave)
                                  << ", the pass gives " << pass;

                double image[2];
                periodic::ImageOfSlave(*modeler, *slave, layout.rightLeft, image);
                std::vector<std::size_t> holding, expected;
                index.FacesWhoseBoxHolds(image, holding);
                for (std::size_t f = 0; f < side.faces.size(); ++f)
                {
                    periodic::FacePlaces places;
                    periodic::PlacesOfFace(*modeler, side.faces[f], layout.rightLeft, false, places);
                    double box[4];
                    periodic::WidenedBox(*modeler, places, box);
                    if (!(image[0] < box[0] || image[0] > box[2] || image[1] < box[1] || image[1] > box[3]))
                        expected.push_back(f);
                }
                if (holding != expected && ++mismatches <= 5)
                    ADD_FAILURE() << "faces whose box holds (" << image[0] << ", " << image[1] << "): "
                                  << holding.size() << ", the pass gives " << expected.size();
            }
        EXPECT_EQ(0, mismatches);

        std::vector<unsigned> ids = side.nodes;
        ids.push_back(side.nodes.back() + 1000); // no face holds it
        for (unsigned id : ids)
        {
            periodic::FaceList around, pass;
            index.FacesAround(id, around);
            modeler->FillElemSetNearNode(id, side.faces, pass);
            EXPECT_EQ(pass, around) << "faces around the node " << id;
        }
    }
}

// The nearest node is the nearest by the straight distance in the matching coordinates, not by
// |du| + |dv|, which picks the same node on a square lattice: a side of 2 x 2 mm, nodes every mm
// and one of them moved by (-0.25, -0.542) mm, and a dependent node whose image lies 0.892 mm off
// the side's edge, straight across from the node in its middle. The moved node lies 0.828 mm from
// the image (|du| + |dv| 1.1 mm), the middle one of the edge 0.892 mm (|du| + |dv| 0.892 mm).
TEST_F(ModelerFixture, PeriodicNearestNodeIsNearestByTheStraightDistance)
{
    Option("2nd");
    for (Layout const& layout : kLayouts)
    {
        SCOPED_TRACE(layout.name);
        modeler->periodicTolerance = 1e-6;
        modeler->periodicReach = 0.0;
        modeler->rotationalPeriodicity = layout.rotation;
        modeler->periodicLeftDirection[0] = layout.rotation ? 1.0 : 0.0;
        modeler->periodicLeftDirection[1] = layout.rotation ? 0.0 : 1.0;
        // (u, v) in mm, u from 1 mm so that under rotation no node lies on the axis.
        auto add = [&](double u, double v, bool dependent) {
            u *= 1e-3;
            v *= 1e-3;
            if (!layout.rightLeft)
                return static_cast<unsigned>(AddNode(u, v, dependent ? 0.0 : 1.0));
            if (!layout.rotation)
                return static_cast<unsigned>(AddNode(dependent ? 2.0 : 0.0, u, v));
            double const turn = dependent ? 3.141592653589793 / 6 : 0.0;
            return static_cast<unsigned>(AddNode(u * std::cos(turn), u * std::sin(turn), v));
        };
        unsigned node[3][3];
        for (int i = 0; i <= 2; ++i)
            for (int j = 0; j <= 2; ++j)
                node[i][j] = i == 2 && j == 0 ? add(2.75, -0.542, false) : add(1.0 + i, j, false);
        periodic::FaceList faces = {
            {node[0][0], node[2][0], node[2][2], node[1][0], node[2][1], node[1][1]},
            {node[0][0], node[2][2], node[0][2], node[1][1], node[1][2], node[0][1]},
        };
        periodic::MasterIndex const index(*modeler, faces, layout.rightLeft);
        boost::shared_ptr<Oxlume::Node> slave = model->GetNode(static_cast<int>(add(2.0, -0.892, true)) - 1);
        int const pass = layout.rightLeft ? modeler->PBC_RL_SearchNearestNode(slave, faces)
                                          : modeler->PBC_FB_SearchNearestNode(slave, faces);
        EXPECT_EQ(node[2][0], index.NearestNode(slave)) << "the middle node of the edge is " << node[1][0];
        EXPECT_EQ(static_cast<int>(node[2][0]), pass) << "the middle node of the edge is " << node[1][0];
    }
}

// The cover check looks each point of one side up in a grid of buckets over the other side's faces,
// each face entered in the buckets that its box, widened by how far a point may lie off it, reaches.
// Where the tolerance ties every dependent node to the nearest node (above a tenth of the model's
// size) the faces must still match within the pair's reach: a box widened by the tolerance would
// reach every bucket, and every point would be looked for in every face. At every tolerance a bucket
// holds about as many faces as at the finest.
TEST_F(ModelerFixture, PeriodicCoverGridHoldsAFewFacesABucketAtAnyTolerance)
{
    Option("2nd");
    // Two sides of 20 x 20 cells (800 faces each), z = 0 (front) and z = 0.01 (back), of 22.86 x 30 mm.
    auto side = [&](double z) {
        int const m = 20, n = 20;
        std::vector<unsigned> ids;
        for (int i = 0; i <= 2 * m; ++i)
            for (int j = 0; j <= 2 * n; ++j)
                ids.push_back(static_cast<unsigned>(AddNode(0.02286 * i / (2 * m), 0.03 * j / (2 * n), z)));
        auto id = [&](int i, int j) { return ids[static_cast<std::size_t>(i * (2 * n + 1) + j)]; };
        periodic::FaceList faces;
        for (int a = 0; a < m; ++a)
            for (int b = 0; b < n; ++b)
            {
                int const i = 2 * a, j = 2 * b;
                faces.push_back({id(i, j), id(i + 2, j), id(i + 2, j + 2), id(i + 1, j), id(i + 2, j + 1),
                                 id(i + 1, j + 1)});
                faces.push_back({id(i, j), id(i + 2, j + 2), id(i, j + 2), id(i + 1, j + 1), id(i + 1, j + 2),
                                 id(i, j + 1)});
            }
        return faces;
    };
    modeler->periodicFaces11[1] = side(0.0);
    modeler->periodicFaces12[1] = side(0.01);
    std::size_t finest[2] = {0, 0};
    for (double tolerance : {1e-6, 1e-4, 0.0033, 0.05, 30.0})
    {
        SCOPED_TRACE(testing::Message() << "tolerance " << tolerance << " m");
        modeler->periodicTolerance = tolerance;
        periodic::SetPairScales(*modeler, modeler->periodicFaces12);
        EXPECT_EQ(tolerance > 0.003, modeler->periodicNearestNodes); // a tenth of the model's 30 mm
        for (int dependent = 0; dependent < 2; ++dependent)
        {
            std::size_t const load = periodic::CoverGridLoad(
                *modeler, dependent ? modeler->periodicFaces11[1] : modeler->periodicFaces12[1], false, dependent);
            if (tolerance == 1e-6)
                finest[dependent] = load;
            else if (modeler->periodicNearestNodes)
            {
                EXPECT_EQ(finest[dependent], load) << (dependent ? "front faces" : "back faces");
            }
        }
    }
    // A face's box reaches a few buckets each way: a bucket holds a few dozen of the 800 faces at most.
    for (std::size_t load : finest)
    {
        EXPECT_GE(load, 1u);
        EXPECT_LE(load, 32u);
    }
}
