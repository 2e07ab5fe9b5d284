// Periodic boundaries: the distance from a point to a face, as the cover check measures it, is the
// distance to the face's nearest point, inside it or on its sides, however skewed or curved it is.

#include <gtest/gtest.h>

#include <cmath>

#include "modeler/periodic_support.h"

namespace periodic = Oxlume::periodic;

namespace
{

struct Face {
    periodic::FacePlaces p;
};

// A face of the places of its corners, its middle nodes halfway between them.
Face Straight(double ax, double ay, double bx, double by, double cx, double cy)
{
    Face f = {{{ax, ay}, {bx, by}, {cx, cy}, {0, 0}, {0, 0}, {0, 0}}};
    for (int side = 0; side < 3; ++side)
        for (int d = 0; d < 2; ++d)
            f.p[3 + side][d] = 0.5 * (f.p[side][d] + f.p[(side + 1) % 3][d]);
    return f;
}

TEST(PeriodicDistance, APointIsMeasuredToTheNearestPointOfTheFace)
{
    // A long thin face, as a layer of a coaxial line's seam is cut: 0.3 across, 2.5 along, its third
    // corner leaning far past the first two.
    const Face thin = Straight(0.0, 0.0, 0.3, 0.0, 2.0, 2.5);
    // A face whose side from corner 0 to corner 1 bulges outward by 0.1 at its middle node.
    Face curved = Straight(0.0, 0.0, 1.0, 0.0, 0.0, 1.0);
    curved.p[3][1] = -0.1;
    const double longSide = std::hypot(2.0, 2.5); // of the thin face, corner 0 to corner 2
    struct Row {
        const char* Name;
        const Face* Of;
        double Point[2];
        double Distance;
    };
    const Row rows[] = {
        {"inside the thin face", &thin, {0.5, 0.5}, 0.0},
        {"1e-8 outside the thin face's short side", &thin, {0.15, -1e-8}, 1e-8},
        {"1e-8 outside the thin face's long side, across it",
         &thin,
         {1.0 - 1e-8 * 2.5 / longSide, 1.25 + 1e-8 * 2.0 / longSide},
         1e-8},
        {"beyond the thin face's corner 1, between the outward normals of its sides there",
         &thin,
         {0.3 + 1e-8 / std::sqrt(2.0), -1e-8 / std::sqrt(2.0)},
         1e-8},
        {"a point far off the thin face", &thin, {-3.0, 0.0}, 3.0},
        {"outside the curved side, 0.05 beyond its middle", &curved, {0.5, -0.15}, 0.05},
        {"between the curved side and its chord", &curved, {0.5, -0.05}, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_NEAR(row.Distance, periodic::DistanceToFace(row.Of->p, row.Point), 1e-12 + 1e-9 * row.Distance);
        // Within a bound that it reaches, any distance not above the bound will do.
        EXPECT_LE(periodic::DistanceToFace(row.Of->p, row.Point, 2.0 * row.Distance + 1e-12),
                  2.0 * row.Distance + 1e-12);
    }
}

} // namespace
