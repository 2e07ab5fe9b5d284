// The periodic set-up of a build start against the size of the tied sides.
//
//   bench_periodic_setup TIRVO [dir=WORKDIR] [limit=SECONDS] [largest=yes|no] [inprocess=yes|no]
//
// The whole program: guides of E along x, WR-90 section (a = 22.86 mm across z, b = 10.16 mm along
// x, 30 mm long along y), order 2, the broad walls x = 0 (left, code 22) and x = b (right, code 21)
// tied, ports at y = 0 and y = L, PEC at z = 0 and z = a: 2 x 40 x 20 cells (1,600 faces a side,
// 3,200 periodic faces), 2 x 80 x 40 cells (6,400 a side, 12,800) and 1 x 160 x 80 cells (25,600 a
// side). Each case stops at its build start: its main script starts the build (ElementsGroup) but
// never assembles nor solves it. TIRVO runs each case once; printed are the time from the start of
// the run to its "Building linear system..." line, the build start's own part of it (from "Setting
// normals and DOFs..." to that line: the wall frames, the periodic set-up and the numbering) and the
// processor time of the whole run, then the ratio of the 12,800-face guide to the 3,200-face one
// (linear growth gives 4). Then the same guide section tied front to back (codes 11/12: its faces
// z = 0 and z = b, n x n cells of 22.86 x 30 mm, one cell across) with 800, 3,200 and 12,800 faces a
// side (12,800 skipped with largest=no), each run at the periodic tolerance 1e-6 m and at 30 m, above
// a tenth of the model's size, where every dependent node is tied to the nearest node: the time to
// the build start at each, and their ratio (the nearest-node mode's work grows as the faces do, like
// the tolerance's). A run still going after `limit` seconds (default 600) is stopped and printed as
// such.
//
// In process (inprocess=no skips it): the tied sides alone, their nodes and 6-node faces given to a
// modeler of their own, every step of the periodic set-up timed on its own: the pair's scales, the
// kind of a right-left pair, the partner search of every dependent node, the cover check, and the
// whole set-up (these and the face checks, the axis nodes of a rotation and the alignment of tied
// frames). Five kinds of pair at the three sizes: the guide's translation along x (codes 21/22), the
// same sides tied front to back (codes 11/12, sides z = constant), the front-back pair at the
// tolerance 30 m (every dependent node tied to the nearest node), a translation whose dependent side
// has one cell more each way than its independent side (no dependent node but the corners meets a
// node: every one is searched in the faces), and a rotation about the z axis (a 90-degree sector of a
// coaxial line). Timings depend on whatever else the machine runs: the load average is printed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <array>
#include <functional>
#include <iostream>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/oxlume.h"
#include "modeler/modeler.h"
#include "modeler/periodic_master_index.h"
#include "modeler/periodic_support.h"
#include "bench/program_start.h"
#include "tests/e2e/periodic_case.h"

namespace {

namespace periodic = Oxlume::periodic;
typedef std::chrono::steady_clock Clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Guide {
    int n[3];
    const char* label;
};

Guide const kGuides[3] = {{{2, 40, 20}, "2 x 40 x 20"}, {{2, 80, 40}, "2 x 80 x 40"}, {{1, 160, 80}, "1 x 160 x 80"}};

// ------------------------------------------------------------------------ the whole program

void WriteBuildStartOnly(std::string const& base, e2e::GridCase c);

// The guide tied on its x faces, as the periodic tests write it, at the cell counts given, ending at
// its build start.
void WriteGuide(std::string const& base, Guide const& g)
{
    e2e::GridCase c = e2e::periodic_cases::TiedGuide(true);
    double const size[3] = {0.01016, 0.03, 0.02286};
    for (int d = 0; d < 3; ++d)
        c.n[d] = g.n[d];
    int const cells[3] = {g.n[0], g.n[1], g.n[2]};
    c.Place = [=](int i, int j, int k) {
        int const idx[3] = {i, j, k};
        e2e::GridCase::Position p;
        for (int d = 0; d < 3; ++d)
            p[d] = size[d] * idx[d] / cells[d];
        return p;
    };
    WriteBuildStartOnly(base, c);
}

// Writes the case at one frequency, its main script ending at its build start.
void WriteBuildStartOnly(std::string const& base, e2e::GridCase c)
{
    c.Sweep = false;
    c.Frequency = "ProblemFrequency = " + tirvo_tools::CaseNumber(2.0 * e2e::periodic_cases::kPi * 10e9) + ";";
    e2e::WriteGridCase(base, c);
    // The build start alone: no assembly, no solve.
    std::ifstream in(base + ".dat");
    std::ostringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    for (const char* line : {"ProblemType = Build;\n", "ProblemType = Project;\n"}) {
        std::size_t const at = script.find(line);
        if (at == std::string::npos)
            throw std::runtime_error(std::string("the guide's script lacks ") + line);
        script.erase(at, std::strlen(line));
    }
    std::ofstream(base + ".dat") << script;
}

// The guide section tied front to back, n x n cells on its faces z = 0 (front, dependent) and z = b
// (back), one cell across, of the periodic tolerance given, ending at its build start.
void WriteFrontBackGuide(std::string const& base, int n, double tolerance)
{
    e2e::GridCase c = e2e::periodic_cases::WithTolerance(e2e::periodic_cases::TiedGuide(false), 1e-6, tolerance);
    double const a = 0.02286, b = 0.01016, L = 0.03;
    c.n[0] = c.n[1] = n;
    c.n[2] = 1;
    c.Place = [=](int i, int j, int k) { return e2e::GridCase::Position{a * i / n, L * j / n, b * k}; };
    WriteBuildStartOnly(base, c);
}

struct ProgramRun {
    double toBuilding = -1.0; // seconds from the start to "Building linear system..."
    double buildStart = -1.0; // from "Setting normals and DOFs..." to it
    double cpu = 0.0;         // user + system seconds of the whole run
    int status = 0;
    bool stopped = false;
    std::string tail;
};

ProgramRun RunProgram(std::string const& program, std::string const& dir, std::string const& prefix, double limit)
{
    ProgramRun run;
    int output = -1;
    Clock::time_point const start = Clock::now();
    pid_t const child = bench::StartProgram(program, dir, prefix, output);
    std::string pending;
    Clock::time_point setup;
    bool setupSeen = false;
    for (;;) {
        double const left = limit - Seconds(start, Clock::now());
        if (left <= 0.0) {
            kill(child, SIGKILL);
            run.stopped = true;
            break;
        }
        pollfd wait = {output, POLLIN, 0};
        int const ready = poll(&wait, 1, static_cast<int>(std::min(left, 1.0) * 1000.0) + 1);
        if (ready <= 0)
            continue;
        char buffer[4096];
        ssize_t const got = read(output, buffer, sizeof buffer);
        if (got <= 0)
            break;
        Clock::time_point const now = Clock::now();
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string const line = pending.substr(0, end);
            if (line.rfind("Setting normals and DOFs...", 0) == 0) {
                setup = now;
                setupSeen = true;
            } else if (line.rfind("Building linear system...", 0) == 0) {
                run.toBuilding = Seconds(start, now);
                if (setupSeen)
                    run.buildStart = Seconds(setup, now);
            }
            if (!line.empty())
                run.tail = line;
        }
    }
    close(output);
    int status = 0;
    rusage usage;
    wait4(child, &status, 0, &usage);
    run.status = status;
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return run;
}

// ------------------------------------------------------------------------ in process

// The two tied sides of a pair, their nodes added to a modeler of their own.
struct Sides {
    boost::shared_ptr<Oxlume::Model> model;
    boost::shared_ptr<Oxlume::Modeler> modeler;
    std::size_t facesPerSide = 0;
};

// Adds the nodes and 6-node faces of an m x n lattice of cells, two triangles a cell, every node placed
// by `at(u, v)`, u and v from 0 to 1; returns the faces.
periodic::FaceList Lattice(Sides& s, int m, int n, std::function<std::array<double, 3>(double, double)> const& at)
{
    std::vector<unsigned> ids(static_cast<std::size_t>((2 * m + 1) * (2 * n + 1)));
    for (int i = 0; i <= 2 * m; ++i)
        for (int j = 0; j <= 2 * n; ++j) {
            std::array<double, 3> const p = at(static_cast<double>(i) / (2 * m), static_cast<double>(j) / (2 * n));
            int const id = static_cast<int>(s.model->GetNodesArray().size()) + 1;
            boost::shared_ptr<Oxlume::Node> node(new Oxlume::Node(id, p[0], p[1], p[2]));
            s.model->AddNode(node);
            node->AddDofs(s.modeler->dofSet);
            ids[static_cast<std::size_t>(i * (2 * n + 1) + j)] = static_cast<unsigned>(id);
        }
    auto id = [&](int i, int j) { return ids[static_cast<std::size_t>(i * (2 * n + 1) + j)]; };
    periodic::FaceList faces;
    for (int a = 0; a < m; ++a)
        for (int b = 0; b < n; ++b) {
            int const i = 2 * a, j = 2 * b;
            faces.push_back({id(i, j), id(i + 2, j), id(i + 2, j + 2), id(i + 1, j), id(i + 2, j + 1), id(i + 1, j + 1)});
            faces.push_back({id(i, j), id(i + 2, j + 2), id(i, j + 2), id(i + 1, j + 1), id(i + 1, j + 2), id(i, j + 1)});
        }
    return faces;
}

enum class Pair { Translation, FrontBack, FrontBackNearest, NonMatching, Rotation };

char const* Name(Pair pair)
{
    switch (pair) {
    case Pair::Translation: return "translation";
    case Pair::FrontBack: return "front-back";
    case Pair::FrontBackNearest: return "fb nearest";
    case Pair::NonMatching: return "non-matching";
    case Pair::Rotation: return "rotation";
    }
    return "";
}

// The two sides of the pair on m x n cells (the dependent side of a non-matching pair on one more each
// way), filed under key 1 with the periodic tolerance 1e-6 m (30 m for the nearest-node front-back
// pair), the modeler at order 2.
Sides MakeSides(Pair pair, int m, int n)
{
    using Point = std::array<double, 3>;
    Sides s;
    s.model.reset(new Oxlume::Model());
    s.modeler.reset(new Oxlume::Modeler(s.model));
    s.modeler->SetProblemType(Oxlume::String("2nd"));
    s.modeler->periodicTolerance = 1e-6;
    double const a = 0.02286, b = 0.01016, L = 0.03;
    Oxlume::Modeler& modeler = *s.modeler;
    switch (pair) {
    case Pair::Translation:
    case Pair::NonMatching: {
        int const more = pair == Pair::NonMatching ? 1 : 0;
        modeler.periodicFaces22[1] = Lattice(s, m, n, [=](double u, double v) { return Point{0.0, L * u, a * v}; });
        modeler.periodicFaces21[1] =
            Lattice(s, m + more, n + more, [=](double u, double v) { return Point{b, L * u, a * v}; });
        break;
    }
    case Pair::FrontBack:
    case Pair::FrontBackNearest:
        if (pair == Pair::FrontBackNearest)
            modeler.periodicTolerance = 30.0;
        modeler.periodicFaces12[1] = Lattice(s, m, n, [=](double u, double v) { return Point{a * v, L * u, b}; });
        modeler.periodicFaces11[1] = Lattice(s, m, n, [=](double u, double v) { return Point{a * v, L * u, 0.0}; });
        break;
    case Pair::Rotation: {
        double const r0 = 0.001, r1 = 0.0023;
        modeler.periodicFaces22[1] =
            Lattice(s, m, n, [=](double u, double v) { return Point{r0 + (r1 - r0) * v, 0.0, L * u}; });
        modeler.periodicFaces21[1] =
            Lattice(s, m, n, [=](double u, double v) { return Point{0.0, r0 + (r1 - r0) * v, L * u}; });
        break;
    }
    }
    s.facesPerSide = 2 * static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
    return s;
}

// Pairs every dependent node of the key, as the build start does, the index of the key's faces
// included.
void PairAll(Oxlume::Modeler& modeler, periodic::FaceList const& slaves, periodic::FaceList& masters, bool rightLeft)
{
    periodic::MasterIndex const index(modeler, masters, rightLeft);
    for (std::size_t f = 0; f < slaves.size(); ++f)
        for (std::size_t i = 0; i < slaves[f].size(); ++i) {
            unsigned const id = slaves[f][i];
            if (rightLeft ? periodic::Paired(modeler.rlNodeToNode, modeler.rlNodeToEdge, modeler.rlNodeToElement, id)
                          : periodic::Paired(modeler.fbNodeToNode, modeler.fbNodeToEdge, modeler.fbNodeToElement, id))
                continue;
            boost::shared_ptr<Oxlume::Node> slave = modeler.NodeOfId(static_cast<int>(id), "bench");
            periodic::PairSlave(modeler, slave, index);
            periodic::RefuseFarPartner(modeler, *slave, slaves[f], 1, rightLeft);
        }
}

struct StepTimes {
    double scales = 0.0, kind = 0.0, partners = 0.0, cover = 0.0, whole = 0.0;
    std::size_t nodes = 0;
};

StepTimes TimeSteps(Pair pair, int m, int n)
{
    StepTimes t;
    bool const rightLeft = pair != Pair::FrontBack && pair != Pair::FrontBackNearest;
    {
        Sides s = MakeSides(pair, m, n);
        Oxlume::Modeler& modeler = *s.modeler;
        Oxlume::Modeler::EntryMap& masterMap = rightLeft ? modeler.periodicFaces22 : modeler.periodicFaces12;
        periodic::FaceList& masters = masterMap[1];
        periodic::FaceList const& slaves = (rightLeft ? modeler.periodicFaces21 : modeler.periodicFaces11)[1];
        Clock::time_point const t0 = Clock::now();
        periodic::SetPairScales(modeler, masterMap);
        Clock::time_point const t1 = Clock::now();
        if (rightLeft)
            periodic::DecideRightLeftKind(modeler);
        Clock::time_point const t2 = Clock::now();
        PairAll(modeler, slaves, masters, rightLeft);
        Clock::time_point const t3 = Clock::now();
        periodic::RefuseUncoveredFaces(modeler, slaves, masters, 1, rightLeft);
        Clock::time_point const t4 = Clock::now();
        t.scales = Seconds(t0, t1);
        t.kind = Seconds(t1, t2);
        t.partners = Seconds(t2, t3);
        t.cover = Seconds(t3, t4);
        t.nodes = rightLeft ? modeler.rlNodeToNode.size() + modeler.rlNodeToEdge.size() + modeler.rlNodeToElement.size()
                            : modeler.fbNodeToNode.size() + modeler.fbNodeToEdge.size() + modeler.fbNodeToElement.size();
    }
    {
        Sides s = MakeSides(pair, m, n);
        Clock::time_point const t0 = Clock::now();
        s.modeler->SetPBC();
        t.whole = Seconds(t0, Clock::now());
    }
    return t;
}

struct Settings {
    std::string program;
    std::string dir;
    double limit = 600.0;
    bool largest = true;
    bool inprocess = true;
};

Settings ParseArguments(int argc, char** argv)
{
    if (argc < 2)
        throw std::invalid_argument("usage: bench_periodic_setup TIRVO [dir=WORKDIR] [limit=SECONDS] [largest=yes|no] "
                                    "[inprocess=yes|no]");
    Settings s;
    s.program = std::filesystem::absolute(argv[1]).string();
    for (int k = 2; k < argc; ++k) {
        std::string const arg = argv[k];
        std::size_t const eq = arg.find('=');
        if (eq == std::string::npos)
            throw std::invalid_argument("expected key=value, got " + arg);
        std::string const key = arg.substr(0, eq), value = arg.substr(eq + 1);
        if (key == "dir")
            s.dir = value;
        else if (key == "limit")
            s.limit = std::atof(value.c_str());
        else if (key == "largest" || key == "inprocess") {
            if (value != "yes" && value != "no")
                throw std::invalid_argument(key + " is yes or no");
            (key == "largest" ? s.largest : s.inprocess) = value == "yes";
        } else
            throw std::invalid_argument("unknown key " + key);
    }
    if (!(s.limit > 0.0))
        throw std::invalid_argument("limit must be a positive number of seconds");
    return s;
}

int Main(int argc, char** argv)
{
    Settings const s = ParseArguments(argc, argv);
    bool const ownDir = s.dir.empty();
    std::string dir = s.dir;
    if (ownDir) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tirvo-bench-XXXXXX").string();
        if (!mkdtemp(&pattern[0]))
            throw std::runtime_error("cannot make a working folder");
        dir = pattern;
    } else {
        std::filesystem::create_directories(dir);
    }
    int const count = s.largest ? 3 : 2;

    std::printf("Whole program, build start only (%s)\n", s.program.c_str());
    std::printf("%-14s %14s %16s %14s %9s  %s\n", "guide", "periodic faces", "to the build (s)", "build start (s)",
                "cpu (s)", "[load]");
    double toBuilding[3] = {-1.0, -1.0, -1.0}, cpu[3] = {-1.0, -1.0, -1.0};
    for (int g = 0; g < count; ++g) {
        std::string const prefix = "guide" + std::to_string(g);
        WriteGuide(dir + "/" + prefix, kGuides[g]);
        std::string const load = LoadAverage();
        ProgramRun const run = RunProgram(s.program, dir, prefix, s.limit);
        int const perSide = 2 * kGuides[g].n[1] * kGuides[g].n[2];
        int const faces = kGuides[g].n[0] == 1 ? perSide : 2 * perSide;
        char facesText[64];
        std::snprintf(facesText, sizeof facesText, faces == perSide ? "%d a side" : "%d", faces);
        if (run.stopped || run.toBuilding < 0.0) {
            std::printf("%-14s %14s  %s  [%s]\n", kGuides[g].label, facesText,
                        run.stopped ? ("stopped after " + std::to_string(static_cast<int>(s.limit)) + " s").c_str()
                                    : ("no build start: " + run.tail).c_str(),
                        load.c_str());
            std::fflush(stdout);
            continue;
        }
        toBuilding[g] = run.toBuilding;
        cpu[g] = run.cpu;
        std::printf("%-14s %14s %16.2f %14.2f %9.2f  [%s]%s\n", kGuides[g].label, facesText, run.toBuilding,
                    run.buildStart, run.cpu, load.c_str(),
                    WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0 ? "" : "  (the run failed)");
        std::fflush(stdout);
    }
    if (toBuilding[0] > 0.0 && toBuilding[1] > 0.0)
        std::printf("ratio 12,800 to 3,200 faces: %.2f to the build, %.2f in processor time (linear growth: 4)\n",
                    toBuilding[1] / toBuilding[0], cpu[1] / cpu[0]);
    std::fflush(stdout);

    std::printf("\nWhole program, the guide tied front to back, build start only: the periodic tolerance 1e-6 m "
                "and 30 m (every dependent node tied to the nearest node)\n");
    std::printf("%-10s %12s %12s %12s %14s  %s\n", "cells", "faces/side", "1e-6 m (s)", "30 m (s)", "30 m / 1e-6 m",
                "[load]");
    int const sides[3] = {20, 40, 80};
    for (int g = 0; g < count; ++g) {
        int const n = sides[g];
        double seconds[2] = {-1.0, -1.0};
        std::string note, load = LoadAverage();
        for (int t = 0; t < 2; ++t) {
            std::string const prefix = "frontback" + std::to_string(g) + "_" + std::to_string(t);
            WriteFrontBackGuide(dir + "/" + prefix, n, t ? 30.0 : 1e-6);
            ProgramRun const run = RunProgram(s.program, dir, prefix, s.limit);
            if (run.stopped)
                note += std::string(t ? "  30 m" : "  1e-6 m") + ": stopped after " +
                        std::to_string(static_cast<int>(s.limit)) + " s";
            else if (run.toBuilding < 0.0 || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
                note += std::string(t ? "  30 m" : "  1e-6 m") + ": the run failed: " + run.tail;
            else
                seconds[t] = run.toBuilding;
        }
        auto shown = [](double v) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", v);
            return v > 0.0 ? std::string(text) : std::string("-");
        };
        char cells[32];
        std::snprintf(cells, sizeof cells, "%d x %d", n, n);
        std::printf("%-10s %12d %12s %12s %14s  [%s]%s\n", cells, 2 * n * n, shown(seconds[0]).c_str(),
                    shown(seconds[1]).c_str(),
                    shown(seconds[0] > 0.0 && seconds[1] > 0.0 ? seconds[1] / seconds[0] : -1.0).c_str(),
                    load.c_str(), note.c_str());
        std::fflush(stdout);
    }
    if (ownDir)
        std::filesystem::remove_all(dir);

    if (!s.inprocess)
        return 0;
    std::printf("\nIn process, the steps of the periodic set-up (s)\n");
    std::printf("%-13s %10s %9s %9s %9s %9s %9s %9s  %s\n", "pair", "faces/side", "scales", "kind", "partners",
                "cover", "whole", "slaves", "[load]");
    for (Pair pair : {Pair::Translation, Pair::FrontBack, Pair::FrontBackNearest, Pair::NonMatching, Pair::Rotation}) {
        double whole[3] = {0.0, 0.0, 0.0};
        for (int g = 0; g < count; ++g) {
            std::string const load = LoadAverage();
            StepTimes const t = TimeSteps(pair, kGuides[g].n[1], kGuides[g].n[2]);
            whole[g] = t.whole;
            std::printf("%-13s %10d %9.3f %9.3f %9.3f %9.3f %9.3f %9zu  [%s]\n", Name(pair),
                        2 * kGuides[g].n[1] * kGuides[g].n[2], t.scales, t.kind, t.partners, t.cover, t.whole, t.nodes,
                        load.c_str());
            std::fflush(stdout);
        }
        std::printf("%-13s whole set-up, ratio 6,400 to 1,600 faces a side: %.2f", Name(pair), whole[1] / whole[0]);
        if (count == 3)
            std::printf("; 25,600 to 6,400: %.2f", whole[2] / whole[1]);
        std::printf(" (linear growth: 4)\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Main(argc, argv);
    } catch (std::exception const& e) {
        std::fprintf(stderr, "bench_periodic_setup: %s\n", e.what());
        return 1;
    }
}
