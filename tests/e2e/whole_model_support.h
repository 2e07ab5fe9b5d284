#ifndef TIRVO_TESTS_E2E_WHOLE_MODEL_SUPPORT_H
#define TIRVO_TESTS_E2E_WHOLE_MODEL_SUPPORT_H

// The whole model of a periodic sector: the sector and its copies, turned or shifted, their nodes
// merged where they meet, written as one case without periodic faces; and a nodal field read back
// by position, so that the sector's run and its whole model's can be compared node by node.

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/periodic_case.h"
#include "support/vyx_reader.h"

namespace e2e
{

// A position turned by `turns` quarter turns about the z axis.
inline GridCase::Position QuarterTurns(int turns, GridCase::Position p)
{
    for (int t = 0; t < turns; ++t)
        p = GridCase::Position{-p[1], p[0], p[2]};
    return p;
}

// The nodes of a sector's copies, merged where they meet (to a nanometre).
struct SectorCopies {
    std::vector<GridCase::Position> Points;  // the whole model's nodes: id i + 1 at Points[i]
    std::vector<std::map<int, int> > Ids;    // per copy: the sector's node id -> the whole model's
};

// The `copies` copies of the sector, copy k's node at `move`(k, its position in the sector).
inline SectorCopies MergedCopies(const GridCase& sector, int copies,
                                 const std::function<GridCase::Position(int, GridCase::Position)>& move)
{
    SectorCopies merged;
    std::map<std::array<long long, 3>, int> byPlace;
    merged.Ids.resize(static_cast<std::size_t>(copies));
    for (int copy = 0; copy < copies; ++copy)
        for (int id = 1; id <= sector.GridCount(); ++id) {
            const GridCase::Position p = move(copy, sector.At(id));
            const std::array<long long, 3> key = {std::llround(p[0] * 1e9), std::llround(p[1] * 1e9),
                                                  std::llround(p[2] * 1e9)};
            const auto found = byPlace.emplace(key, static_cast<int>(merged.Points.size()) + 1);
            if (found.second)
                merged.Points.push_back(p);
            merged.Ids[copy][id] = found.first->second;
        }
    return merged;
}

// Writes the whole model of `sector` over its merged copies: every node, material 1 and the sector's
// properties and then `moreProperties`, the walls of the sector's PEC sides in every copy (of their
// own kind where WallKinds gives one), all before the one build, `afterBuild` after it; every copy's
// tetrahedra of the material that `material` gives the sector's tetrahedron (1 where it gives none), the
// source lines `sources` as given, and the field integrals over the copy `integrated` alone.
inline void WriteWholeModel(const std::string& prefix, const GridCase& sector, const SectorCopies& merged,
                            const std::string& moreProperties, const std::string& sources,
                            const std::string& afterBuild, int integrated,
                            const std::function<int(const std::array<int, 4>&)>& material = nullptr)
{
    using tirvo_tools::CaseNumber;
    const std::vector<std::map<int, int> >& ids = merged.Ids;
    std::ostringstream main, volumes, solve;
    for (std::size_t i = 0; i < merged.Points.size(); ++i)
        main << "No[" << i + 1 << "] = P(" << CaseNumber(merged.Points[i][0]) << ", "
             << CaseNumber(merged.Points[i][1]) << ", " << CaseNumber(merged.Points[i][2]) << ");\n";
    main << "PROPERTIES[1].REAL_ELECTRIC_PERMITTIVITY = 1.0;\nPROPERTIES[1].REAL_MAGNETIC_PERMEABILITY = 1.0;\n"
         << sector.Properties << moreProperties << "ProblemType = 2nd;\nProblemType = CreateHONodes;\n";
    for (std::size_t copy = 0; copy < ids.size(); ++copy)
        for (int side = 0; side < 6; ++side)
            if (sector.Side[side] == "PEC")
                for (const std::array<int, 3>& f : sector.Faces(side)) {
                    const auto kind = sector.WallKinds.find(f);
                    main << (kind != sector.WallKinds.end() ? kind->second : sector.Side[side]) << " = Wall(["
                         << ids[copy].at(f[0]) << ", " << ids[copy].at(f[1]) << ", " << ids[copy].at(f[2])
                         << "]);\n";
                }
    main << sector.Frequency << "\nElementsGroup = Model;\nProblemType = Build;\n" << afterBuild;
    solve << "LinearSolver Diagonal = Bi_Conjugate_Gradient(40000, 100000, 0.000000000001);\nModel.Solve(Direct);\n"
          << "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\nProblemType = CalculateJ;\n";
    for (std::size_t copy = 0; copy < ids.size(); ++copy)
        for (const std::array<int, 4>& t : sector.Tetrahedra()) {
            std::ostringstream corners;
            corners << ids[copy].at(t[0]) << ", " << ids[copy].at(t[1]) << ", " << ids[copy].at(t[2]) << ", "
                    << ids[copy].at(t[3]);
            volumes << "VE(" << corners.str() << ", " << (material ? material(t) : 1) << ");\n";
            if (static_cast<int>(copy) == integrated)
                solve << "PVIE(" << corners.str() << ", " << sector.Integral << ");\n";
        }
    std::ofstream(prefix + ".dat") << main.str();
    std::ofstream(prefix + "-1.dat") << volumes.str();
    std::ofstream(prefix + "-2.dat") << sources;
    std::ofstream(prefix + "-5.dat") << solve.str();
}

// A place in micrometres, rounded: where the nodes of two runs are compared.
typedef std::array<long long, 3> Micrometres;

// A nodal field of a run by place: real x, y, z, then imaginary x, y, z; and its peak, the largest
// modulus of a component.
struct NodalField {
    std::map<Micrometres, std::array<double, 6> > At;
    double Peak = 0.0;
};

// The last nodal field of a results file, its real and imaginary parts the results named `real` and
// `imaginary` (a real field where that is empty), at the nodes of its last mesh. A scalar field is
// held as its x component.
inline NodalField ReadNodalField(const std::string& resultsFile, const std::string& real,
                                 const std::string& imaginary = "")
{
    NodalField field;
    const vyx_reader::ResultsFile file = vyx_reader::ReadResultsFile(resultsFile);
    const std::vector<const vyx_reader::Result*> reFound = file.Find(real);
    const std::vector<const vyx_reader::Result*> imFound =
        imaginary.empty() ? std::vector<const vyx_reader::Result*>() : file.Find(imaginary);
    if (reFound.empty() || (!imaginary.empty() && imFound.empty())) {
        ADD_FAILURE() << resultsFile << " holds no result " << (reFound.empty() ? real : imaginary);
        return field;
    }
    const vyx_reader::Result& re = *reFound.back();
    for (const auto& node : file.meshes.back().coordinates) {
        Micrometres key;
        for (int d = 0; d < 3; ++d)
            key[d] = std::llround(node.second[d] * 1e6);
        std::array<double, 6>& value = field.At[key];
        value.fill(0.0);
        // A vector's record carries its modulus after its three components.
        const std::size_t components = std::min<std::size_t>(3, re.At(node.first).size());
        for (std::size_t d = 0; d < components; ++d) {
            value[d] = re.At(node.first)[d];
            if (!imFound.empty())
                value[3 + d] = imFound.back()->At(node.first)[d];
            field.Peak = std::max(field.Peak, std::hypot(value[d], value[3 + d]));
        }
    }
    return field;
}

// How far a sector's nodal field lies from its whole model's at the same places.
struct FieldDifference {
    bool EveryNodeFound = true; // false: a node of the sector has no node at its place in the whole model
    double Worst = 0.0;         // the largest difference of a component, in parts of the whole model's peak
    std::string Where;          // the component and the sector's node of the largest difference
};

// The sector's field against the whole model's, the sector lying at `shift` (m) in its whole model.
inline FieldDifference CompareWithWholeModel(const NodalField& sector, const NodalField& whole,
                                             const GridCase::Position& shift = {0.0, 0.0, 0.0})
{
    FieldDifference result;
    for (const auto& node : sector.At) {
        Micrometres key = node.first;
        for (int d = 0; d < 3; ++d)
            key[d] += std::llround(shift[d] * 1e6);
        const auto place = [&] {
            return "(" + std::to_string(node.first[0]) + ", " + std::to_string(node.first[1]) + ", " +
                   std::to_string(node.first[2]) + ") um";
        };
        const auto there = whole.At.find(key);
        if (there == whole.At.end()) {
            ADD_FAILURE() << "the sector's node at " << place() << " has no node at its place in the whole model";
            result.EveryNodeFound = false;
            return result;
        }
        for (int d = 0; d < 6; ++d) {
            const double difference = std::fabs(there->second[d] - node.second[d]) / whole.Peak;
            if (difference > result.Worst) {
                result.Worst = difference;
                result.Where = "component " + std::to_string(d) + " at " + place();
            }
        }
    }
    return result;
}

} // namespace e2e

#endif
