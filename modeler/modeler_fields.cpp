// Nodal result values derived for output: real and imaginary parts, instantaneous values and moduli
// of E, H and J, and the boundary and contact normals.
//
// H is averaged over the tetrahedra around a node; a point that the solve's periodic ties give
// several nodes is averaged over the tetrahedra around all of them, as the whole model would average
// it, and a node on the axis of a rotational pair over its copies in every sector, which leaves it
// no component across the axis.
//
// A complex nodal value F stands for Re(F) cos(w t) + Im(F) sin(w t).

#include "modeler/modeler.h"
#include "modeler/periodic_support.h"

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace Oxlume
{

namespace
{

Vector<double> Triplet(double x, double y, double z)
{
    Vector<double> v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

void RequireThree(Vector<double> const& v, Node const& node, char const* name)
{
    if (v.size() < 3)
    {
        std::ostringstream message;
        message << "CalculateNodal: node " << node.Id << " has no " << name
                << " value yet; derive it before the values computed from it";
        throw std::runtime_error(message.str());
    }
}

// Averages the H sums (`variable`) of the copies of one point over the tetrahedra of all of them: each
// copy's sum turned to the root's orientation, the average turned back to each copy's. Marks the copies
// `done`.
void AverageTiedPoint(Modeler& modeler, Variable<Vector<double> > const& variable, unsigned root,
                      std::vector<periodic::TiedCopy> const& copies, std::vector<bool>& done)
{
    Model& model = *modeler.model;
    Vector<boost::shared_ptr<Node> >& nodes = model.GetNodesArray();
    Vector<int> const& counts = modeler.nodalElementCount;
    double sum[3];
    Vector<double> const& own = model(variable, *nodes[root - 1]);
    for (int d = 0; d < 3; ++d)
        sum[d] = own[d];
    int count = counts[root - 1];
    for (std::size_t c = 0; c < copies.size(); ++c)
    {
        periodic::TiedCopy const& tied = copies[c];
        Vector<double> const& v = model(variable, *nodes[tied.node - 1]);
        if (tied.turned)
        {
            sum[0] += tied.a * v[0] - tied.b * v[1];
            sum[1] += tied.b * v[0] + tied.a * v[1];
        }
        else
        {
            sum[0] += v[0];
            sum[1] += v[1];
        }
        sum[2] += v[2];
        count += counts[tied.node - 1];
    }
    done[root - 1] = true;
    for (std::size_t c = 0; c < copies.size(); ++c)
        done[copies[c].node - 1] = true;
    if (count == 0)
        return; // no copy in a tetrahedron: the sums stay zero
    for (int d = 0; d < 3; ++d)
        sum[d] /= static_cast<double>(count);
    Vector<double>& value = model(variable, *nodes[root - 1]);
    for (int d = 0; d < 3; ++d)
        value[d] = sum[d];
    for (std::size_t c = 0; c < copies.size(); ++c)
    {
        periodic::TiedCopy const& tied = copies[c];
        Vector<double>& v = model(variable, *nodes[tied.node - 1]);
        if (tied.turned)
        {
            v[0] = tied.a * sum[0] + tied.b * sum[1];
            v[1] = -tied.b * sum[0] + tied.a * sum[1];
        }
        else
        {
            v[0] = sum[0];
            v[1] = sum[1];
        }
        v[2] = sum[2];
    }
}

} // namespace

void Modeler::CalculateNodalE3D(int key)
{
    // The fields come from the solution, directly or through the fields they are computed from
    // (which must come from the last solve); an instantaneous one takes the frequency as well, away
    // from time 0. Each is then derived from the last solve.
    struct FromSolution
    {
        unsigned key;
        char const* keyword;
        char const* name;
        unsigned sources[2];
    };
    static FromSolution const fromSolution[] = {
        {E.Key(), "E", E.Name().c_str(), {REAL_E.Key(), IMAG_E.Key()}},
        {REAL_E.Key(), "REAL_E", REAL_E.Name().c_str(), {0, 0}},
        {IMAG_E.Key(), "IMAG_E", IMAG_E.Name().c_str(), {0, 0}},
        {MOD_E.Key(), "MOD_E", MOD_E.Name().c_str(), {REAL_E.Key(), IMAG_E.Key()}},
        {LOG_MOD_E.Key(), "LOG_MOD_E", LOG_MOD_E.Name().c_str(), {REAL_E.Key(), IMAG_E.Key()}},
        {H.Key(), "H", H.Name().c_str(), {REAL_H.Key(), IMAG_H.Key()}},
        {REAL_H.Key(), "REAL_H", REAL_H.Name().c_str(), {REAL_H.Key(), 0}},
        {IMAG_H.Key(), "IMAG_H", IMAG_H.Name().c_str(), {IMAG_H.Key(), 0}},
        {MOD_H.Key(), "MOD_H", MOD_H.Name().c_str(), {REAL_H.Key(), IMAG_H.Key()}},
        {LOG_MOD_H.Key(), "LOG_MOD_H", LOG_MOD_H.Name().c_str(), {REAL_H.Key(), IMAG_H.Key()}},
        {J.Key(), "J", J.Name().c_str(), {REAL_J.Key(), IMAG_J.Key()}}};
    for (FromSolution const& field : fromSolution)
        if (static_cast<unsigned>(key) == field.key)
        {
            bool const instantaneous = key == E.Key() || key == H.Key() || key == J.Key();
            std::string const operation = StatementName("CalculateNodal");
            CheckNodalSolution(operation, instantaneous && model->Time() != 0.0);
            for (unsigned source : field.sources)
                if (source != 0)
                    CheckDerived(operation, source);
            NoteDerived(field.key, field.name, StatementName((std::string("CalculateNodal(") + field.keyword + ")").c_str()));
        }
    Vector<boost::shared_ptr<Node> >& nodes = model->GetNodesArray();
    double omegaT = frequency * model->Time();
    double c = std::cos(omegaT);
    double s = std::sin(omegaT);

    struct Instantaneous
    {
        Variable<Vector<double> > const* target;
        Variable<Vector<double> > const* re;
        Variable<Vector<double> > const* im;
    };
    Instantaneous const instantaneous[3] = {{&E, &REAL_E, &IMAG_E}, {&H, &REAL_H, &IMAG_H}, {&J, &REAL_J, &IMAG_J}};
    for (int f = 0; f < 3; ++f)
    {
        if (key != instantaneous[f].target->Key())
            continue;
        if (instantaneous[f].target == &H)
            CheckHAveraged(StatementName("CalculateNodal(H)"), true, true, "deriving H at an instant from them");
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            Node& node = *nodes[i];
            Vector<double> re = (*model)(*instantaneous[f].re, node);
            Vector<double> im = (*model)(*instantaneous[f].im, node);
            RequireThree(re, node, instantaneous[f].re->Name().c_str());
            RequireThree(im, node, instantaneous[f].im->Name().c_str());
            (*model)(*instantaneous[f].target, node) =
                Triplet(c * re[0] + s * im[0], c * re[1] + s * im[1], c * re[2] + s * im[2]);
        }
        return;
    }

    if (key == REAL_E.Key() || key == IMAG_E.Key())
    {
        bool real = key == REAL_E.Key();
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            Node& node = *nodes[i];
            std::complex<double> x = (*model)(cEx, node);
            std::complex<double> y = (*model)(cEy, node);
            std::complex<double> z = (*model)(cEz, node);
            (*model)(real ? REAL_E : IMAG_E, node) =
                real ? Triplet(x.real(), y.real(), z.real()) : Triplet(x.imag(), y.imag(), z.imag());
        }
        return;
    }

    if (key == MOD_E.Key() || key == LOG_MOD_E.Key() || key == MOD_H.Key() || key == LOG_MOD_H.Key())
    {
        bool electric = key == MOD_E.Key() || key == LOG_MOD_E.Key();
        if (!electric)
            CheckHAveraged(StatementName(key == MOD_H.Key() ? "CalculateNodal(MOD_H)" : "CalculateNodal(LOG_MOD_H)"),
                           true, true, "deriving the modulus from them");
        bool logarithm = key == LOG_MOD_E.Key() || key == LOG_MOD_H.Key();
        Variable<Vector<double> > const& reVariable = electric ? REAL_E : REAL_H;
        Variable<Vector<double> > const& imVariable = electric ? IMAG_E : IMAG_H;
        Variable<double> const& target = key == MOD_E.Key() ? MOD_E
                                         : key == LOG_MOD_E.Key() ? LOG_MOD_E
                                         : key == MOD_H.Key() ? MOD_H
                                                              : LOG_MOD_H;
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            Node& node = *nodes[i];
            Vector<double> re = (*model)(reVariable, node);
            Vector<double> im = (*model)(imVariable, node);
            RequireThree(re, node, reVariable.Name().c_str());
            RequireThree(im, node, imVariable.Name().c_str());
            double magnitude = std::sqrt(re[0] * re[0] + im[0] * im[0] + re[1] * re[1] + im[1] * im[1] +
                                         re[2] * re[2] + im[2] * im[2]);
            (*model)(target, node) = logarithm ? std::log10(magnitude) : magnitude;
        }
        return;
    }

    if (key == REAL_H.Key() || key == IMAG_H.Key())
    {
        // The sums of one H computation are averaged once: a repeated request keeps the average.
        bool real = key == REAL_H.Key();
        bool& averaged = real ? realHAveraged : imagHAveraged;
        std::string const operation = StatementName(real ? "CalculateNodal(REAL_H)" : "CalculateNodal(IMAG_H)");
        if (hSums == HSumsOpen)
        {
            // The stage's sums are complete only when the stage ends, even after its last tetrahedron:
            // the averages belong after it.
            std::ostringstream message;
            message << operation << ": the \"CalculateH\" stage is still reading its script, and its sums of H "
                    << "are complete only when the stage ends, so the averages belong after the stage; give "
                    << (real ? "CalculateNodal(REAL_H);" : "CalculateNodal(IMAG_H);") << " after the stage";
            throw std::runtime_error(message.str());
        }
        if (averaged)
            return;
        if (nodalElementCount.size() < nodes.size())
        {
            std::ostringstream message;
            message << operation << ": "
                    << (hSums == HSumsComplete && nodalElementCount.empty()
                            ? "the high-order nodes were replaced since the \"CalculateH\" stage, which left its sums "
                              "unaveraged; run the stage again, then average"
                            : "the magnetic field has not been computed for every node; run the \"CalculateH\" stage "
                              "first");
            throw std::runtime_error(message.str());
        }
        Variable<Vector<double> > const& variable = real ? REAL_H : IMAG_H;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            RequireThree((*model)(variable, *nodes[i]), *nodes[i], variable.Name().c_str());
        // A point of the whole model that the solve's periodic ties give several nodes (a dependent
        // node, its partner and, at a corner, the copies along the other pair) is averaged over the
        // tetrahedra of all its copies, each sum turned to the root's orientation and the average
        // turned back. Ties a build start made after the solve, for a next build, take no part.
        ModelerRecords::TiedPoints const& points = solved.tiedPoints;
        std::vector<bool> copy(nodes.size(), false);
        for (ModelerRecords::TiedPoints::const_iterator point = points.begin(); point != points.end(); ++point)
            if (point->first <= nodes.size())
                AverageTiedPoint(*this, variable, point->first, point->second, copy);
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            if (copy[i])
                continue;
            Vector<double>& value = (*model)(variable, *nodes[i]);
            int count = nodalElementCount[i];
            if (count == 0)
                continue; // in no tetrahedron: the sum stays zero
            for (int d = 0; d < 3; ++d)
                value[d] /= static_cast<double>(count);
        }
        // A node on the axis of a rotational pair is a copy of itself in every sector, each turned by
        // the sector's angle from the last: its average over them keeps the component along the axis
        // and no other (the field of the whole model is unchanged by the turn, and so is a vector on
        // the axis only where it lies along it).
        for (std::set<unsigned>::const_iterator it = solved.axisNodes.begin(); it != solved.axisNodes.end(); ++it)
            if (*it >= 1 && *it <= nodes.size())
            {
                Vector<double>& value = (*model)(variable, *nodes[*it - 1]);
                value[0] = 0.0;
                value[1] = 0.0;
            }
        averaged = true;
        return;
    }

    if (key == BOUNDARY_NORMALS.Key())
    {
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            Node& node = *nodes[i];
            std::map<unsigned, std::vector<double> >::const_iterator found =
                nodalNormals.find(static_cast<unsigned>(node.Id));
            (*model)(BOUNDARY_NORMALS, node) = found == nodalNormals.end()
                                                   ? Triplet(0.0, 0.0, 0.0)
                                                   : Triplet(found->second[0], found->second[1], found->second[2]);
        }
        return;
    }

    if (key == CONTACT_NORMALS.Key())
    {
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            Node& node = *nodes[i];
            std::map<unsigned, ContactPairData>::const_iterator found =
                contactPairs.find(static_cast<unsigned>(node.Id));
            (*model)(CONTACT_NORMALS, node) =
                found == contactPairs.end() || found->second.normal.size() < 3
                    ? Triplet(0.0, 0.0, 0.0)
                    : Triplet(found->second.normal[0], found->second.normal[1], found->second.normal[2]);
        }
        return;
    }
    // Any other key is not a derived nodal value: nothing to do.
}

} // namespace Oxlume
