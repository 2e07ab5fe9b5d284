#!/usr/bin/env python3
"""Writes the iris cases of the user's guide (section 12): a WR-90 guide (22.86 mm x 10.16 mm, empty,
PEC walls) with an iris one layer of cells 1 mm thick between 10 mm of guide on each side, port 0
(excited) at z = 0 and port 1 at z = 21 mm, at 10 GHz.

    python3 examples/iris/iris.py PREFIX [iris=inductive|capacitive] [nx=N] [ny=N] [nz=N]
                                         [order=1..4] [marked=0|1]

writes PREFIX.dat, PREFIX-1.dat, PREFIX-2.dat and PREFIX-5.dat; run them with `build/tirvo PREFIX`.

- iris=inductive (the default): the iris leaves a gap a/2 wide in the middle of the width, over the
  whole height; nx must be a multiple of 4.
- iris=capacitive: the iris runs from the wall y = 0 to half the height, leaving the gap b/2 at the
  wall y = b; ny must be even.

nx, ny and nz cells cut the width, the height and the length (defaults 8, 2, 9): nz is odd, the
iris's layer and (nz - 1)/2 cells of 10 mm/((nz - 1)/2) on each side of it. Every box cell is cut
into six tetrahedra around its diagonal from its lowest corner to its highest; the cells of the
iris are left out of the mesh, and every face of the mesh's cells that no other cell shares is a
PEC wall, but the faces at z = 0 and z = 21 mm, which are the ports. With marked=1 the nodes on the
edges of the iris that stick into the guide (at x = a/4 and 3a/4 for the inductive iris, y = b/2 for
the capacitive one, on both faces of the layer) are marked singular with reach 1.
"""
import math
import sys

A, B = 0.02286, 0.01016  # width and height of WR-90 (m)
SIDE, THICKNESS = 0.01, 0.001  # guide on each side of the iris, and the iris (m)
FREQUENCY = 10e9  # Hz


def number(v):
    """A number as the input language reads it: plain decimal digits, no exponent."""
    if v == 0:
        return "0.0"
    text = "%.*f" % (max(1, 14 - math.floor(math.log10(abs(v)))), v)
    while len(text) > 2 and text[-1] == "0" and text[-2] != ".":
        text = text[:-1]
    return text


def sub(p, q):
    return (p[0] - q[0], p[1] - q[1], p[2] - q[2])


def cross(p, q):
    return (p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0])


def dot(p, q):
    return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]


def write_case(prefix, iris, nx, ny, nz, order, marked):
    m = (nz - 1) // 2  # cells on each side of the iris's layer, which is the layer m
    xs = [A * i / nx for i in range(nx + 1)]
    ys = [B * j / ny for j in range(ny + 1)]
    zs = [SIDE * k / m for k in range(m + 1)] + [SIDE + THICKNESS + SIDE * k / m for k in range(m + 1)]
    length = zs[-1]

    def node(i, j, k):
        return 1 + i + (nx + 1) * (j + (ny + 1) * k)

    def position(c):
        return (xs[c[0]], ys[c[1]], zs[c[2]])

    def in_iris(i, j, k):
        if k != m:
            return False
        if iris == "inductive":
            return (i + 0.5) / nx < 0.25 or (i + 0.5) / nx > 0.75
        return (j + 0.5) / ny < 0.5

    # The cells in the order of their node ids: along x, then y, then z.
    cells = [(i, j, k) for k in range(nz) for j in range(ny) for i in range(nx) if not in_iris(i, j, k)]
    present = set(cells)

    main = ["// WR-90 %s iris 1 mm thick between 10 mm of guide on each side; %d x %d x %d cells, order %d%s.\n\n"
            % (iris, nx, ny, nz, order, ", corners of its edges marked" if marked else "")]
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                p = position((i, j, k))
                main.append("No[%d] = P(%s, %s, %s);\n" % (node(i, j, k), number(p[0]), number(p[1]), number(p[2])))
    main.append("\nPROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = 1.0;\nPROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 1.0;\n")
    # Port data: number and reference corner r0, then P2 (r0 + height) and P3 (r0 + width).
    for port in (0, 1):
        p, z = 2 + port, number(0.0 if port == 0 else length)
        main.append("PROPERTIES[%d].COMPLEX_IBC = [%d, 0.0];\n" % (p, port))
        main.append("PROPERTIES[%d].COMPLEX_IBC_2o = [0.0, %s];\n" % (p, z))
        main.append("PROPERTIES[%d].COMPLEX_NEUMANN_FLOW = [0.0, %s, %s, %s, 0.0, %s];\n" % (p, number(B), z, number(A), z))
    main.append("\nProblemType = %s;\n" % ["1st", "2nd", "3rd", "4th"][order - 1])
    if order > 1:
        main.append("ProblemType = CreateHONodes;\n")
    if marked:
        for k in (m, m + 1):
            if iris == "inductive":
                for i in (nx // 4, 3 * nx // 4):
                    for j in range(ny + 1):
                        main.append("No[%d].Sg.Fix(1.0);\n" % node(i, j, k))
            else:
                for i in range(nx + 1):
                    main.append("No[%d].Sg.Fix(1.0);\n" % node(i, ny // 2, k))

    # The faces of the cells that no other cell shares, as two triangles each (the diagonal from the
    # face's lowest corner to its highest, as in the tetrahedra), their corners turned so that
    # (P2 - P0) x (P1 - P0) points out of the cell: ports at z = 0 and z = L, walls elsewhere.
    walls, ports = [], ([], [])
    for (i, j, k) in cells:
        for d in range(3):
            for s in (0, 1):
                other = [i, j, k]
                other[d] += 1 if s else -1
                if tuple(other) in present:
                    continue
                low = [i, j, k]
                low[d] += s
                e1, e2 = [e for e in range(3) if e != d]

                def corner(u, v):
                    c = list(low)
                    c[e1] += u
                    c[e2] += v
                    return tuple(c)

                outward = [0, 0, 0]
                outward[d] = 1 if s else -1
                for t in ([corner(0, 0), corner(1, 0), corner(1, 1)], [corner(0, 0), corner(0, 1), corner(1, 1)]):
                    p0 = position(t[0])
                    if dot(cross(sub(position(t[2]), p0), sub(position(t[1]), p0)), outward) < 0:
                        t[1], t[2] = t[2], t[1]
                    ids = tuple(node(*c) for c in t)
                    if d == 2 and k + s == 0:
                        ports[0].append(ids)
                    elif d == 2 and k + s == nz:
                        ports[1].append(ids)
                    else:
                        walls.append(ids)
    main += ["PEC = Wall([%d, %d, %d]);\n" % w for w in walls]
    main.append("ProblemFrequency = %s;\nElementsGroup = Guide;\nProblemType = Build;\nProblemType = Project;\n"
                % number(2 * math.pi * FREQUENCY))

    volume = []
    for (i, j, k) in cells:
        for steps in ((0, 1, 2), (0, 2, 1), (1, 0, 2), (1, 2, 0), (2, 0, 1), (2, 1, 0)):
            at = [i, j, k]
            v = [tuple(at)]
            for s in steps:
                at[s] += 1
                v.append(tuple(at))
            p0 = position(v[0])
            if dot(sub(position(v[1]), p0), cross(sub(position(v[2]), p0), sub(position(v[3]), p0))) < 0:
                v[1], v[2] = v[2], v[1]
            volume.append("VE(%d, %d, %d, %d, 1);\n" % tuple(node(*c) for c in v))

    faces = [(f, 2 + port) for port in (0, 1) for f in ports[port]]
    with open(prefix + ".dat", "w") as f:
        f.write("".join(main))
    with open(prefix + "-1.dat", "w") as f:
        f.write("".join(volume))
    with open(prefix + "-2.dat", "w") as f:
        f.write("".join("RWP(%d, %d, %d, %d);\n" % (t + (p,)) for t, p in faces))
    with open(prefix + "-5.dat", "w") as f:
        f.write("LinearSolver Diagonal = Bi_Conjugate_Gradient(20000, 1000, 0.0000000001);\nGuide.Solve(Direct);\n")
        f.write("".join("PRWP(%d, %d, %d, %d);\n" % (t + (p,)) for t, p in faces))


def main(argv):
    if len(argv) < 2 or argv[1].startswith("-"):
        sys.stderr.write(__doc__)
        return 1
    settings = {"iris": "inductive", "nx": "8", "ny": "2", "nz": "9", "order": "2", "marked": "0"}
    for arg in argv[2:]:
        key, eq, value = arg.partition("=")
        if not eq or key not in settings:
            sys.stderr.write("iris.py: expected one of %s=VALUE, got %s\n" % ("=, ".join(settings), arg))
            return 1
        settings[key] = value
    try:
        nx, ny, nz, order, marked = (int(settings[k]) for k in ("nx", "ny", "nz", "order", "marked"))
    except ValueError:
        sys.stderr.write("iris.py: nx, ny, nz, order and marked are whole numbers\n")
        return 1
    iris = settings["iris"]
    problems = []
    if iris not in ("inductive", "capacitive"):
        problems.append("iris is inductive or capacitive")
    if iris == "inductive" and (nx < 4 or nx % 4):
        problems.append("the inductive iris needs nx a multiple of 4")
    if iris == "capacitive" and (nx < 1 or ny < 2 or ny % 2):
        problems.append("the capacitive iris needs ny even")
    if ny < 1 or nz < 3 or nz % 2 == 0:
        problems.append("nz is odd, 3 or more, and ny 1 or more")
    if order not in (1, 2, 3, 4) or marked not in (0, 1):
        problems.append("order is 1 to 4, marked 0 or 1")
    if problems:
        sys.stderr.write("iris.py: %s\n" % "; ".join(problems))
        return 1
    write_case(argv[1], iris, nx, ny, nz, order, marked == 1)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
