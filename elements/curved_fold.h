#ifndef OXLUME_CURVED_FOLD_H
#define OXLUME_CURVED_FOLD_H

// Whether a curved quadratic tetrahedron (the 10-node isoparametric element of curved_geometry.h,
// nodes in canonical order) folds over itself. Its Jacobian det J is a polynomial of degree 3 in
// the reference coordinates; the element is sound when det J keeps the sign of the straight
// tetrahedron through its corners everywhere in it. det J is written in its Bernstein-Bezier form
// on the reference tetrahedron (20 coefficients): det J lies between the least and the largest of
// them and equals the corner ones at the corners, so all of them above the limit prove it sound, and
// a corner value at or below it shows a fold. Where neither holds, the tetrahedron is bisected along
// its longest edge and each half judged alike (the coefficients of a half approach its values as it
// shrinks), down to halves so small that their coefficients lie within 1e-9 of the values.

namespace Oxlume {

// det J over the straight det J at which a curved tetrahedron counts as folded: at or below it
// somewhere in the element, its Jacobian vanishes there (to a millionth) or changes sign. Far above
// the rounding of det J, far below the ratio of any sound element (a curved tetrahedron whose
// Jacobian is a millionth of the straight one anywhere is squeezed flat there).
double const kCurvedFoldRatio = 1e-6;

struct CurvedTetraFold {
    // Of a folded element: the least det J / straight det J found (the lower of the value that showed
    // the fold and the least on a lattice of 24 points per edge), and where (reference coordinates
    // xi, eta, zeta).
    double ratio = 1.0;
    double point[3] = {0.0, 0.0, 0.0};
    double place[3] = {0.0, 0.0, 0.0}; // the same point in space
    // Whether that least ratio is zero to the rounding of det J (a middle node at a quarter point of
    // its edge, say): det J vanishes there rather than changing sign.
    bool vanishes = false;
    // Of a folded element: the canonical index (4 to 9) of the middle node to move toward its
    // edge's midpoint, the one whose own displacement folds it most (with that node on its edge's
    // midpoint, the least ratio is the highest of the six).
    int middleNode = -1;
};

// The Bernstein-Bezier coefficients of det J on the part of the reference tetrahedron with corners
// W (reference coordinates), in the order of SubTetraBernsteinIndex; d[SubTetraBernsteinIndex(i,i,i)]
// is det J at corner i.
void CurvedTetraJacobianBernstein(double const X[10][3], double const W[4][3], double d[20]);
int SubTetraBernsteinIndex(int i, int j, int k);

// det J of the straight tetrahedron through the four corners of X.
double StraightTetraJacobian(double const X[10][3]);

// True when the tetrahedron with node coordinates X folds (det J / straight det J at or below
// kCurvedFoldRatio somewhere in it); `fold` then tells where and which node to move. False, with
// `fold` untouched, for a sound one, and for one whose corners are flat (the straight det J zero to
// the rounding): such a tetrahedron has no straight sign to keep, and its volume statement is
// refused as flat.
bool FindCurvedTetraFold(double const X[10][3], CurvedTetraFold& fold);

} // namespace Oxlume

#endif
