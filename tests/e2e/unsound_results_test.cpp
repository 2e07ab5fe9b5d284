// Generated waveguide cases whose numbers would look like results but are none: a solve whose true
// residual contradicts the solver's estimate, values that are not finite or do not fit the results
// file, a system with nothing to excite it or no tetrahedron, a projection without a solution, a
// tolerance that stops nothing, and a port at its cut-off. Each either ends with the error block and
// status 1, the cause on standard error and the results file complete, or, where the run may go on,
// warns on standard error.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/coax_case.h"
#include "e2e/e2e_support.h"
#include "support/vyx_reader.h"
#include "tools/waveguide_case.h"

namespace
{

using e2e::kErrorBlock;

tirvo_tools::WaveguideCase Guide(int order)
{
    tirvo_tools::WaveguideCase c;
    c.nx = 2;
    c.ny = 1;
    c.nz = 2;
    c.order = order;
    return c;
}

// Replaces every line equal to `from` by `to` (several lines for a `to` with line breaks); lines for
// which `drop` holds are left out. Fails the test when no line matched `from`.
void EditScript(const e2e::Scratch& dir, const std::string& name, const std::string& from, const std::string& to,
                const std::function<bool(const std::string&)>& drop = nullptr)
{
    std::istringstream in(e2e::ReadFile(dir.Path(name)));
    std::string line, out;
    bool found = from.empty();
    while (std::getline(in, line)) {
        if (drop && drop(line))
            continue;
        if (!from.empty() && line == from) {
            found = true;
            line = to;
        }
        out += line + "\n";
    }
    EXPECT_TRUE(found) << name << " has no line " << from;
    dir.Write(name, out);
}

void Append(const e2e::Scratch& dir, const std::string& name, const std::string& text)
{
    dir.Write(name, e2e::ReadFile(dir.Path(name)) + text);
}

bool StartsWith(const std::string& line, const char* prefix)
{
    return line.rfind(prefix, 0) == 0;
}

// The statements of the main script that derive and print the field.
bool IsFieldOutput(const std::string& line)
{
    return StartsWith(line, "CalculateNodal(") || StartsWith(line, "Print(");
}

// A number as the input language writes it: 1 followed by `zeros` zeros.
std::string PowerOfTen(int zeros)
{
    return "1" + std::string(zeros, '0') + ".0";
}

// 0.00...01 with the 1 at the given decimal place: 10^-place.
std::string NegativePowerOfTen(int place)
{
    return "0." + std::string(place - 1, '0') + "1";
}

const char* const kSolverLine = "LinearSolver Diagonal = Bi_Conjugate_Gradient(20000, 1000, 0.0000000001);";

// An external "solver" that reports success with every unknown equal to (value, -value).
void UseExternalSolution(const e2e::Scratch& dir, const std::string& value)
{
    EditScript(dir, "guide-5.dat", kSolverLine, "LinearSolver None = External_solver(0, 0, 0);");
    dir.Write("guide-4.dat", "sh solution.sh\n");
    dir.Write("solution.sh", "n=$(( $(stat -c %s Vector_b.bin) / 16 ))\n: > Vector_x.dat\n"
                             "while [ $n -gt 0 ]; do echo '" + value + " -" + value + "' >> Vector_x.dat; n=$((n - 1)); done\n"
                             "echo 1 > IsSolved.dat\n");
}

// A current source of 1e200 A/m^2 (see AddCurrentSource below) solved by the direct solver of the
// external route: a true solution of the system, whose values are far out of scale.
void SolveHugeSourceExternally(const e2e::Scratch& dir);

// The unknowns of the guide at order 1, which the initial guess gives values.
const int kFirstOrderUnknowns = 18;

// The initial guess (option "RFIG") of every unknown (value, -value) of the guide at order 1.
void UseInitialGuess(const e2e::Scratch& dir, double value)
{
    EditScript(dir, "guide.dat", "ProblemType = Build;", "ProblemType = RFIG;\nProblemType = Build;");
    std::string bytes;
    const double parts[2] = {value, -value};
    for (int i = 0; i < kFirstOrderUnknowns; ++i)
        bytes.append(reinterpret_cast<const char*>(parts), sizeof parts);
    dir.Write("vector_Xo.dat", bytes);
}

// The port numbered 0 renumbered 2: no port is excited.
void ExciteNoPort(const e2e::Scratch& dir)
{
    EditScript(dir, "guide.dat", "PROPERTIES[2].COMPLEX_IBC = [0, 0.0];", "PROPERTIES[2].COMPLEX_IBC = [2, 0.0];");
}

// A uniform impressed current density of `amplitude` A/m^2 along y in the first tetrahedron.
void AddCurrentSource(const e2e::Scratch& dir, const std::string& amplitude)
{
    EditScript(dir, "guide.dat", "ProblemType = Build;",
               "PROPERTIES[5].SINUSOIDAL_SURFACE_CURRENT = [0.0, 0.0, " + amplitude +
                   ", 0.0, 0.0, 0.0];\nPROPERTIES[5].COMPLEX_IBC = [0.0];\nProblemType = Build;");
    // "VE(a, b, c, d, 1);" of the first tetrahedron gives "JE(a, b, c, d, 5);".
    const std::string volumes = e2e::ReadFile(dir.Path("guide-1.dat"));
    const std::size_t first = volumes.find("VE(");
    ASSERT_NE(std::string::npos, first);
    const std::size_t material = volumes.find(", 1);", first);
    Append(dir, "guide-2.dat", "JE(" + volumes.substr(first + 3, material - first - 3) + ", 5);\n");
}

void SolveHugeSourceExternally(const e2e::Scratch& dir)
{
    AddCurrentSource(dir, PowerOfTen(200));
    EditScript(dir, "guide-5.dat", kSolverLine, "LinearSolver None = External_solver(0, 0, 0);");
    dir.Write("guide-4.dat", std::string("'") + TIRVO_DIRECT_SOLVER + "'\n");
}

struct Case {
    const char* Name;
    int Order;
    std::function<void(const e2e::Scratch&)> Spoil;
    std::vector<std::string> Cause; // texts expected on standard error, in this order
};

// Runs each case and expects it refused, with no scattering parameter reported and the results
// file complete and empty (every case is refused before its first "Print").
void ExpectEveryCaseRefused(const std::vector<Case>& cases, bool sweep = false)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::Scratch dir;
        tirvo_tools::WaveguideCase guide = Guide(c.Order);
        guide.sweep = sweep;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), guide);
        c.Spoil(dir);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        EXPECT_EQ(1, r.Status);
        EXPECT_EQ("", e2e::MissingInSequence(r.Err, c.Cause)) << "standard error: " << r.Err;
        EXPECT_NE(std::string::npos, r.Out.find(kErrorBlock)) << r.Out;
        EXPECT_EQ(std::string::npos, r.Out.find("Reflection  (")) << r.Out;
        EXPECT_EQ(std::string::npos, r.Out.find("TIRVO analysis finished.")) << r.Out;
        EXPECT_FALSE(e2e::Exists(dir.Path("S11.dat")));
        EXPECT_TRUE(vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")).results.empty());
    }
}

// The solver's estimate says converged, the true residual does not: between the limit (here 1e-6,
// the tolerance being 1e-10) and 1 the run goes on as unconverged with a warning; at 1 or more it
// ends. A start from huge values makes the recursive residual drift from the true one.
TEST(UnsoundResults, TrueResidualDecidesTheVerdict)
{
    struct Verdict {
        double Guess;
        bool Converged, Warned, Refused;
    };
    const Verdict verdicts[] = {
        {1e6, true, false, false},   // true relative residual 7e-12: a sound solve
        {1e16, false, true, false},  // 4e-3: a rounding error of 1e16 times the machine epsilon
        {1e30, false, false, true},  // 4e11
    };
    for (const Verdict& v : verdicts) {
        SCOPED_TRACE(v.Guess);
        e2e::Scratch dir;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), Guide(1));
        UseInitialGuess(dir, v.Guess);
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        EXPECT_NE(std::string::npos, r.Out.find("Problem size   : " + std::to_string(kFirstOrderUnknowns) + "\n"))
            << r.Out;
        EXPECT_NE(std::string::npos, r.Out.find("Iterative solver: ")) << r.Out;
        EXPECT_EQ(v.Converged, r.Out.find("\n--------> CONVERGENCE ACHIEVED <-------- \n") != std::string::npos) << r.Out;
        EXPECT_EQ(!v.Converged, r.Out.find("\n!!!!!!!!!!! NO CONVERGENCE !!!!!!!!!!!\n") != std::string::npos) << r.Out;
        EXPECT_EQ(v.Refused ? 1 : 0, r.Status) << r.Err;
        if (v.Warned) {
            // Both figures: the estimate within the tolerance, the true residual above the limit.
            EXPECT_EQ("", e2e::MissingInSequence(r.Err, {"Warning! Solve: the solver estimation ",
                                                         " is within the tolerance 1e-10, but the true relative "
                                                         "residual ||Ax-b||/||b|| is ",
                                                         ", above 1e-06: the solve of \"LinearSolver\" at line 2 of "
                                                         "guide-5.dat has not converged.\n"}))
                << r.Err;
            EXPECT_NE(std::string::npos, r.Out.find("Transmision (1): (")) << r.Out;
            EXPECT_NE(std::string::npos, r.Out.find("\nTIRVO analysis finished.\n")) << r.Out;
        } else if (v.Refused) {
            EXPECT_EQ("", e2e::MissingInSequence(r.Err, {"Solve: the true relative residual ||Ax-b||/||b|| of the "
                                                         "iterative solve is ",
                                                         " (solver estimation ", "), not below 1"}))
                << r.Err;
            EXPECT_NE(std::string::npos, r.Out.find(kErrorBlock)) << r.Out;
            EXPECT_EQ(std::string::npos, r.Out.find("Reflection  (")) << r.Out;
            EXPECT_TRUE(vyx_reader::ReadResultsFile(dir.Path("guide.kempet.res")).results.empty());
        } else {
            EXPECT_EQ("", r.Err);
        }
    }
}

// A frequency whose square underflows (or overflows) the normal doubles is refused as zero is by the
// volume elements in a build; a projection at such a frequency after the solve is refused as one at
// another frequency than the solve's.
TEST(UnsoundResults, FrequencyWhoseSquareIsNotNormal)
{
    const std::string subnormal = NegativePowerOfTen(321), tiny = NegativePowerOfTen(160), huge = PowerOfTen(155);
    const char* const cause = "the angular frequency (w) of the element's property set is out of range: its square "
                              "is not a normal double";
    std::vector<Case> cases;
    for (const std::string& w : {subnormal, tiny, huge})
        cases.push_back({"build", 1,
                         [w](const e2e::Scratch& d) {
                             EditScript(d, "guide.dat", "ProblemFrequency = 62831853071.7959;",
                                        "ProblemFrequency = " + w + ";");
                         },
                         {"VolumeElement_1st", cause}});
    cases.push_back({"projection", 2,
                     [tiny](const e2e::Scratch& d) {
                         // The frequency cannot change inside the build: one port face leaves the port
                         // script and is projected from the main script, after the build, at the new
                         // frequency.
                         std::string face;
                         EditScript(d, "guide-5.dat", "", "", [&face](const std::string& line) {
                             if (!face.empty() || line.compare(0, 5, "PRWP(") != 0)
                                 return false;
                             face = line;
                             return true;
                         });
                         EditScript(d, "guide.dat", "CalculateNodal(REAL_E);",
                                    "ProblemFrequency = " + tiny + ";\n" + face + "\nCalculateNodal(REAL_E);");
                     },
                     {"PRWP: the element with corners ", " would read at 1.59155e-161 Hz (set by \"ProblemFrequency\"",
                      " the solution solved at 1e+10 Hz (set by \"ProblemFrequency\""}});
    ExpectEveryCaseRefused(cases);
}

// Values derived from a finite solution that are not finite, or beyond the results file's 32-bit
// floats, end the run naming the quantity: the nodal field of a huge current source, and, by the
// external route, the field, the energy line and the field integrals of a huge solution.
TEST(UnsoundResults, ValuesThatAreNotFiniteOrDoNotFitAreRefused)
{
    const std::vector<Case> cases = {
        {"a current source of 1e40 A/m^2", 1,
         [](const e2e::Scratch& d) { AddCurrentSource(d, PowerOfTen(40)); },
         {"Print(rE): at node ", " component is ", ", which does not fit the results file's 32-bit floats (largest "
                                                   "3.40282e+38)"}},
        {"a source of 1e200 A/m^2 solved externally, printed", 1, SolveHugeSourceExternally,
         {"Print(rE): at node ", " component is ", ", which does not fit"}},
        {"a source of 1e200 A/m^2 solved externally, projected", 1,
         [](const e2e::Scratch& d) {
             SolveHugeSourceExternally(d);
             EditScript(d, "guide.dat", "", "", IsFieldOutput);
         },
         {"Scattering parameters: the energy, the sum of |S|^2 over the ports, is inf, not a finite number"}},
        {"a source of 1e200 A/m^2 solved externally, integrated", 1,
         [](const e2e::Scratch& d) {
             SolveHugeSourceExternally(d);
             EditScript(d, "guide.dat", "ProblemType = Build;",
                        "PROPERTIES[6].COMPLEX_IBC = [1];\nProblemType = Build;", IsFieldOutput);
             EditScript(d, "guide-5.dat", "", "", [](const std::string& line) { return StartsWith(line, "PRWP("); });
             Append(d, "guide-5.dat",
                    "ProblemType = CalculateH;\nCalculateNodal(REAL_H);\nCalculateNodal(IMAG_H);\n"
                    "ProblemType = CalculateJ;\nPVIE(1, 2, 5, 11, 6);\n");
         },
         {"Field integrals: intVol(|E|^2) of region 1 is (inf,0), not a finite number"}},
    };
    ExpectEveryCaseRefused(cases);
}

// In a sweep the same checks come before the report files are written.
TEST(UnsoundResults, SweepWritesNoReportOfNonFiniteValues)
{
    const std::vector<Case> cases = {
        {"a source of 1e200 A/m^2 solved externally, projected", 1,
         [](const e2e::Scratch& d) {
             SolveHugeSourceExternally(d);
             EditScript(d, "guide.dat", "", "", IsFieldOutput);
         },
         {"Scattering parameters: the energy, the sum of |S|^2 over the ports, is inf"}},
    };
    ExpectEveryCaseRefused(cases, true);
}

// Nothing to solve or to project: a system that nothing excites (by either route), a build into
// which no tetrahedron was read (a mesh export that failed, a second build of port faces alone, a
// curved mesh; at one frequency and in a sweep), a projection before any solve, and a tolerance that
// stops the iteration before it starts or never.
TEST(UnsoundResults, NothingToSolveOrProjectIsRefused)
{
    const char* const zero = "Solve: the right-hand side is zero: nothing excites the system";
    const std::string noTetrahedron = ": no tetrahedron was read for the system of the build start (ElementsGroup at line ";
    const std::vector<std::string> noTetrahedronInTheCase = {"Solve at line 3 of guide-5.dat" + noTetrahedron,
                                                             " of guide.dat), so it holds no volume element"};
    const std::string noVolumeElementRead =
        " has 3 nodes, but order 2 takes exactly 6 (no tetrahedron has been read, so no high-order node was made: no "
        "stage has read a volume element (\"VE\") before this statement; \"CreateHONodes\" reads them from the "
        "case's -1.dat script, and must come before the faces that need their high-order nodes)";
    const std::vector<Case> noVolumeScript = {
        {"an empty volume script", 1, [](const e2e::Scratch& d) { d.Write("guide-1.dat", ""); }, noTetrahedronInTheCase},
        {"a volume script of a comment only", 1,
         [](const e2e::Scratch& d) { d.Write("guide-1.dat", "// the mesh export failed\n"); }, noTetrahedronInTheCase},
        // at a higher order the first wall face already finds no high-order node on its edges
        {"an empty volume script at order 2", 2, [](const e2e::Scratch& d) { d.Write("guide-1.dat", ""); },
         {"PEC: the element with corners ", noVolumeElementRead}},
        // the volume script is there, but no stage reads it before the walls
        {"a misspelt \"CreateHONodes\" at order 2", 2,
         [](const e2e::Scratch& d) {
             EditScript(d, "guide.dat", "ProblemType = CreateHONodes;", "ProblemType = CreateHONode;");
         },
         {"PEC: the element with corners ", noVolumeElementRead}},
    };
    const char* const tolerance = "must be at least 0 and below 1";
    auto solverWithTolerance = [](const std::string& value) {
        return [value](const e2e::Scratch& d) {
            EditScript(d, "guide-5.dat", kSolverLine,
                       "LinearSolver Diagonal = Bi_Conjugate_Gradient(20000, 1000, " + value + ");");
        };
    };
    std::vector<Case> cases = {
        {"no port numbered 0", 1, ExciteNoPort, {zero}},
        {"no port numbered 0, external route", 1,
         [](const e2e::Scratch& d) {
             ExciteNoPort(d);
             UseExternalSolution(d, "1.0");
         },
         {zero, "The statement that failed is in line 3 of guide-5.dat."}},
        {"a rectangular projection before the solve", 1,
         [](const e2e::Scratch& d) {
             EditScript(d, "guide-5.dat", "Guide.Solve(Direct);", "PRWP(1, 2, 5, 2);\nGuide.Solve(Direct);");
         },
         {"PRWP: the port projection needs a solution, and no \"Solve\" has run yet",
          "The statement that failed is in line 3 of guide-5.dat."}},
        {"a coaxial projection before the solve", 1,
         [](const e2e::Scratch& d) {
             EditScript(d, "guide-5.dat", "Guide.Solve(Direct);", "PCOP(1, 2, 5, 2);\nGuide.Solve(Direct);");
         },
         {"PCOP: the port projection needs a solution"}},
        {"a negative tolerance", 1, solverWithTolerance("-0.5"), {"LinearSolver: the tolerance -0.5 ", tolerance}},
        {"a tolerance of 1", 1, solverWithTolerance("1.0"), {"LinearSolver: the tolerance 1 ", tolerance, "The statement that failed is in line 2 of guide-5.dat."}},
        {"a tolerance above 1", 1, solverWithTolerance("2.0"), {"LinearSolver: the tolerance 2 ", tolerance}},
        {"a second build of the port faces alone", 1,
         [](const e2e::Scratch& d) {
             std::string build = "ElementsGroup = Guide;\n";
             for (const std::string& line : e2e::Lines(e2e::ReadFile(d.Path("guide-2.dat"))))
                 if (StartsWith(line, "RWP("))
                     build += line + "\n";
             Append(d, "guide-5.dat", build + "Guide.Solve(Direct);\n");
         },
         {"Solve at line 21 of guide-5.dat" + noTetrahedron + "12 of guide-5.dat)"}},
        {"curved elements whose volume script is empty", 2,
         [](const e2e::Scratch& d) {
             // The case gives way to a curved coaxial line of the same name, whose middle nodes
             // (guide-6.dat) make its port faces whole without a tetrahedron of the build.
             e2e::CoaxCase line;
             line.curved = true;
             e2e::WriteCoaxCase(d.Path("guide"), line);
             d.Write("guide-1.dat", "");
         },
         {"Solve at line 2 of guide-5.dat" + noTetrahedron, " of guide.dat), so it holds no volume element"}},
    };
    cases.insert(cases.end(), noVolumeScript.begin(), noVolumeScript.end());
    ExpectEveryCaseRefused(cases);
    // In a sweep the first step is refused before any report file is written.
    ExpectEveryCaseRefused(noVolumeScript, true);
}

// A port at its cut-off: |S| above 1 reported as a result. Without impressed currents an energy
// above 1.01 is warned about; with a current source it may be anything.
TEST(UnsoundResults, EnergyAboveOneWarnsWithoutImpressedCurrents)
{
    // The cut-off c/2a a user computes with c = 299792458 m/s, 1e-12 below the program's (which
    // takes c0 = 1/sqrt(mu0 eps0)): the port is just below its cut-off.
    const double cutOff = 299792458.0 / (2.0 * 0.02286);
    struct Run {
        const char* Name;
        double Frequency;
        bool Source, Warned;
    };
    const Run runs[] = {
        {"at the cut-off", cutOff, false, true},
        {"at the cut-off, with a current source", cutOff, true, false},
        {"well above the cut-off", 10e9, false, false},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.Name);
        e2e::Scratch dir;
        // The mesh of the bundled example at order 2.
        tirvo_tools::WaveguideCase c = Guide(2);
        c.nx = 4;
        c.ny = 2;
        c.nz = 4;
        c.frequency = run.Frequency;
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        if (run.Source)
            AddCurrentSource(dir, "1.0");
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        EXPECT_EQ(0, r.Status) << r.Err;
        EXPECT_NE(std::string::npos, r.Out.find("\nTIRVO analysis finished.\n")) << r.Out;
        const std::size_t energy = r.Out.find("\nEnergy: ");
        ASSERT_NE(std::string::npos, energy) << r.Out;
        const double value = std::stod(r.Out.substr(energy + 9));
        if (run.Frequency == cutOff) {
            EXPECT_GT(value, 1.01);
        } else {
            EXPECT_LT(value, 1.0);
        }
        if (run.Warned) {
            const std::string printed = r.Out.substr(energy + 9, r.Out.find('\n', energy + 9) - energy - 9);
            EXPECT_EQ("", e2e::MissingInSequence(r.Err, {"Warning! Energy " + printed,
                                                         " at 6.55714e+09 Hz is above 1 without impressed currents: "
                                                         "the scattering parameters are not physical (a port at or "
                                                         "near its cut-off frequency, or a mesh too coarse for the "
                                                         "frequency).\n"}))
                << r.Err;
        } else {
            EXPECT_EQ(std::string::npos, r.Err.find("Warning! Energy")) << r.Err;
        }
        // Just below the cut-off, the ports are warned of alone; well above it nothing is.
        if (run.Frequency == cutOff) {
            EXPECT_EQ("", e2e::MissingInSequence(r.Err, {"Warning! RWP at line 2 of guide-2.dat: the frequency ",
                                                         "Warning! RWP at line 18 of guide-2.dat: the frequency "}))
                << r.Err;
        } else {
            EXPECT_EQ("", r.Err);
        }
    }
}

// A rectangular port below the cut-off of its TE10 mode carries no wave: P2 and P3 swapped (the
// field along the broad side, the cut-off that of the 10.16 mm side) and a sweep given in Hz where
// rad/s are expected (8 to 12 "GHz" run 1.27 to 1.91 GHz) ran with status 0, no word and an energy of
// 0.017 and 0.0004. Each port is warned of once in the run, with the first frequency below its
// cut-off, the statement of its first face and its property id; the run goes on. The sound sweep
// warns of nothing.
TEST(UnsoundResults, APortBelowItsCutOffIsWarnedOfOncePerPort)
{
    struct Run {
        const char* Name;
        bool Swapped, Hz;
        std::vector<std::string> Warnings; // in this order, each once
    };
    const std::string swapped = "Hz lies below the cut-off frequency 1.47536e+10 Hz of port ";
    const std::string wide = "Hz lies below the cut-off frequency 6.55714e+09 Hz of port ";
    const Run runs[] = {
        {"sound", false, false, {}},
        {"P2 and P3 swapped",
         true,
         false,
         {"Warning! RWP at line 2 of guide-2.dat: the frequency 8e+09 " + swapped +
              "0 (property id 2), c0/2a for its width a = |P3 - r0| = 0.01016 m: its TE10 mode does not propagate",
          "Warning! RWP at line 6 of guide-2.dat: the frequency 8e+09 " + swapped + "1 (property id 3)"}},
        {"frequencies in Hz",
         false,
         true,
         {"Warning! RWP at line 2 of guide-2.dat: the frequency 1.27324e+09 " + wide +
              "0 (property id 2), c0/2a for its width a = |P3 - r0| = 0.02286 m",
          "Warning! RWP at line 6 of guide-2.dat: the frequency 1.27324e+09 " + wide + "1 (property id 3)"}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.Name);
        e2e::Scratch dir;
        tirvo_tools::WaveguideCase c = Guide(2);
        c.sweep = true;
        c.fStart = 8e9;
        c.fEnd = 12e9;
        c.fStep = 2e9;
        if (run.Hz) {
            c.fStart /= 2.0 * 3.141592653589793;
            c.fEnd /= 2.0 * 3.141592653589793;
            c.fStep /= 2.0 * 3.141592653589793;
        }
        tirvo_tools::WriteWaveguideCase(dir.Path("guide"), c);
        if (run.Swapped) {
            EditScript(dir, "guide.dat", "PROPERTIES[2].COMPLEX_NEUMANN_FLOW = [0.0, 0.01016, 0.0, 0.02286, 0.0, 0.0];",
                       "PROPERTIES[2].COMPLEX_NEUMANN_FLOW = [0.02286, 0.0, 0.0, 0.0, 0.01016, 0.0];");
            EditScript(dir, "guide.dat",
                       "PROPERTIES[3].COMPLEX_NEUMANN_FLOW = [0.0, 0.01016, 0.02, 0.02286, 0.0, 0.02];",
                       "PROPERTIES[3].COMPLEX_NEUMANN_FLOW = [0.02286, 0.0, 0.02, 0.0, 0.01016, 0.02];");
        }
        const e2e::RunResult r = e2e::RunTirvo(dir, "guide");
        ASSERT_EQ(0, r.Status) << r.Err;
        EXPECT_NE(std::string::npos, r.Out.find("\nTIRVO analysis finished.\n")) << r.Out;
        EXPECT_EQ(3u, e2e::Lines(e2e::ReadFile(dir.Path("S12.dat"))).size() - 3);
        EXPECT_EQ("", e2e::MissingInSequence(r.Err, run.Warnings)) << r.Err;
        std::size_t warnings = 0;
        for (std::size_t at = r.Err.find("Warning!"); at != std::string::npos; at = r.Err.find("Warning!", at + 1))
            ++warnings;
        EXPECT_EQ(run.Warnings.size(), warnings) << r.Err;
    }
}

} // namespace
