// The complete case of the user's guide (docs/guide.md) run through the real program, so that the
// guide cannot drift from what the program does. The code blocks marked "<!-- case: FILE -->" are
// written out, blocks of one file one after the other, and the case is run. Its S-parameters must
// match the closed form the guide claims for a matched empty rectangular guide (S11 = 0,
// S21 = exp(+j beta L), both within 1e-3), computed from the case's own port data, and the report
// files must match the ones the guide shows in its blocks marked "<!-- case-output: FILE -->".
#include <cmath>
#include <cstdlib>
#include <complex>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/coax_case.h"
#include "e2e/e2e_support.h"
#include "support/vyx_reader.h"

namespace
{

const double kPi = 3.141592653589793;
const double kInvC0 = 3.33564095197768e-9; // 1/c0 (s/m)

struct GuideBlocks {
    std::vector<std::string> CaseFiles;          // in order of first appearance
    std::map<std::string, std::string> Case;     // file name -> text
    std::map<std::string, std::string> Outputs;  // report file name -> text shown by the guide
};

// Collects the fenced code block that follows each marker line.
GuideBlocks ReadGuideBlocks(const std::string& guide)
{
    GuideBlocks blocks;
    const std::regex marker("^<!-- (case|case-output): (\\S+) -->$");
    std::istringstream lines(guide);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::smatch m;
        if (!std::regex_match(line, m, marker))
            continue;
        const std::string kind = m[1], file = m[2];
        std::string fence;
        std::getline(lines, fence);
        ++lineNumber;
        if (fence.rfind("```", 0) != 0) {
            ADD_FAILURE() << "docs/guide.md line " << lineNumber << ": the marker for " << file
                          << " is not followed by a code block";
            continue;
        }
        std::string text;
        bool closed = false;
        while (std::getline(lines, line)) {
            ++lineNumber;
            if (line.rfind("```", 0) == 0) {
                closed = true;
                break;
            }
            text += line + "\n";
        }
        EXPECT_TRUE(closed) << "docs/guide.md: the code block for " << file << " is not closed";
        if (kind == "case") {
            if (!blocks.Case.count(file))
                blocks.CaseFiles.push_back(file);
            blocks.Case[file] += text;
        } else {
            blocks.Outputs[file] += text;
        }
    }
    return blocks;
}

std::vector<double> Numbers(const std::string& list)
{
    std::vector<double> values;
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        values.push_back(std::stod(item));
    return values;
}

struct Point {
    double x, y, z;
};

Point Minus(const Point& p, const Point& q)
{
    return {p.x - q.x, p.y - q.y, p.z - q.z};
}

double Norm(const Point& p)
{
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

// Rectangular port data of the main script, by port number: the corner r0 and the corners P2
// (along the field) and P3 (along the broad side).
struct Port {
    Point R0, P2, P3;
};

std::map<int, Port> RectangularPorts(const std::string& script)
{
    std::map<int, std::map<std::string, std::vector<double> > > data;
    const std::regex property("PROPERTIES\\[(\\d+)\\]\\.(COMPLEX_IBC|COMPLEX_IBC_2o|COMPLEX_NEUMANN_FLOW) = \\[([^\\]]*)\\];");
    for (std::sregex_iterator it(script.begin(), script.end(), property), end; it != end; ++it)
        data[std::stoi((*it)[1])][(*it)[2]] = Numbers((*it)[3]);
    std::map<int, Port> ports;
    for (const auto& entry : data) {
        const auto& p = entry.second;
        if (!p.count("COMPLEX_IBC") || !p.count("COMPLEX_IBC_2o") || !p.count("COMPLEX_NEUMANN_FLOW"))
            continue;
        const std::vector<double>& ibc = p.at("COMPLEX_IBC");
        const std::vector<double>& ibc2 = p.at("COMPLEX_IBC_2o");
        const std::vector<double>& cnf = p.at("COMPLEX_NEUMANN_FLOW");
        if (ibc.size() < 2 || ibc2.size() < 2 || cnf.size() < 6)
            continue;
        ports[static_cast<int>(ibc[0])] = Port{{ibc[1], ibc2[0], ibc2[1]}, {cnf[0], cnf[1], cnf[2]}, {cnf[3], cnf[4], cnf[5]}};
    }
    return ports;
}

struct Row {
    double Frequency, Db;
    std::complex<double> S;
};

// Header lines and rows of an S report file.
void ParseReport(const std::string& text, std::vector<std::string>& header, std::vector<Row>& rows)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("#", 0) == 0) {
            header.push_back(line);
            continue;
        }
        std::istringstream values(line);
        double f = 0, db = 0, magnitude = 0, phase = 0;
        if (values >> f >> db >> magnitude >> phase)
            rows.push_back(Row{f, db, std::polar(magnitude, phase)});
    }
}

TEST(Guide, CompleteCaseMatchesTheClosedFormAndTheShownReports)
{
    const std::string guide = e2e::ReadFile(TIRVO_SOURCE_DIR "/docs/guide.md");
    ASSERT_FALSE(guide.empty()) << "docs/guide.md is missing";
    const GuideBlocks blocks = ReadGuideBlocks(guide);
    ASSERT_FALSE(blocks.CaseFiles.empty()) << "docs/guide.md has no code block marked as the case";

    // The first file is the main script; the others are its companion scripts.
    const std::string main = blocks.CaseFiles.front();
    ASSERT_GT(main.size(), 4u);
    ASSERT_EQ(".dat", main.substr(main.size() - 4)) << main;
    const std::string caseName = main.substr(0, main.size() - 4);
    e2e::Scratch dir;
    for (const std::string& file : blocks.CaseFiles) {
        EXPECT_EQ(0u, file.find(caseName)) << file << " is not a script of the case " << caseName;
        dir.Write(file, blocks.Case.at(file));
    }

    const e2e::RunResult run = e2e::RunTirvo(dir, caseName);
    ASSERT_EQ(0, run.Status) << run.Out << run.Err;
    // Nothing on standard error: no warning about a misspelt option or an open comment.
    EXPECT_EQ("", run.Err);
    EXPECT_NE(std::string::npos, run.Out.find("CONVERGENCE ACHIEVED")) << run.Out;
    EXPECT_EQ(std::string::npos, run.Out.find("NO CONVERGENCE")) << run.Out;

    // The closed form, from the case's own port data: width a and the distance L between the two
    // port planes.
    const std::map<int, Port> ports = RectangularPorts(blocks.Case.at(main));
    ASSERT_EQ(2u, ports.size());
    ASSERT_TRUE(ports.count(0) && ports.count(1));
    const Port& in = ports.at(0);
    const Point width = Minus(in.P3, in.R0), height = Minus(in.P2, in.R0);
    const double a = Norm(width);
    ASSERT_GT(a, 0.0);
    EXPECT_NEAR(a, Norm(Minus(ports.at(1).P3, ports.at(1).R0)), 1e-12);
    const Point normal = {width.y * height.z - width.z * height.y, width.z * height.x - width.x * height.z,
                          width.x * height.y - width.y * height.x};
    const Point shift = Minus(ports.at(1).R0, in.R0);
    const double L = std::fabs(normal.x * shift.x + normal.y * shift.y + normal.z * shift.z) / Norm(normal);
    ASSERT_GT(L, 0.0);

    std::vector<std::string> header11, header21;
    std::vector<Row> s11, s21;
    ParseReport(e2e::ReadFile(dir.Path("S11.dat")), header11, s11);
    ParseReport(e2e::ReadFile(dir.Path("S12.dat")), header21, s21);
    ASSERT_FALSE(s11.empty()) << run.Out;
    ASSERT_EQ(s11.size(), s21.size());
    for (std::size_t i = 0; i < s11.size(); ++i) {
        const double f = s11[i].Frequency;
        SCOPED_TRACE(f);
        EXPECT_EQ(f, s21[i].Frequency);
        const double k0 = 2 * kPi * f * kInvC0, kc = kPi / a;
        ASSERT_GT(k0, kc) << "below the cut-off frequency";
        const double beta = std::sqrt(k0 * k0 - kc * kc);
        EXPECT_LT(std::abs(s11[i].S), 1e-3);
        EXPECT_LT(std::abs(s21[i].S - std::polar(1.0, beta * L)), 1e-3);
    }

    // The report files the guide shows are the ones the run writes.
    const std::vector<std::pair<std::string, const std::vector<Row>*> > reports = {{"S11.dat", &s11}, {"S12.dat", &s21}};
    for (const auto& report : reports) {
        SCOPED_TRACE(report.first);
        ASSERT_TRUE(blocks.Outputs.count(report.first)) << "docs/guide.md does not show " << report.first;
        std::vector<std::string> shownHeader, header;
        std::vector<Row> shown, rows;
        ParseReport(blocks.Outputs.at(report.first), shownHeader, shown);
        ParseReport(e2e::ReadFile(dir.Path(report.first)), header, rows);
        EXPECT_EQ(shownHeader, header);
        ASSERT_EQ(shown.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_NEAR(shown[i].Frequency, rows[i].Frequency, 1e-6 * rows[i].Frequency);
            EXPECT_NEAR(shown[i].Db, rows[i].Db, 1e-3);
            EXPECT_LT(std::abs(shown[i].S - rows[i].S), 1e-6) << shown[i].S << " shown, " << rows[i].S << " computed";
        }
    }

    // The results file holds what the guide says: E of the last frequency and the result mesh.
    const vyx_reader::ResultsFile results = vyx_reader::ReadResultsFile(dir.Path(caseName + ".kempet.res"));
    std::vector<std::string> names;
    for (const vyx_reader::Result& r : results.results)
        names.push_back(r.name);
    EXPECT_EQ((std::vector<std::string>{"rE", "iE", "mod(E)"}), names);
    ASSERT_EQ(1u, results.meshes.size());
    EXPECT_EQ(4, results.meshes[0].nodes_per_element);
}

// The coaxial line whose figures the guide gives (sections 8.2 and 12) is the bundled case
// examples/coax, script for script as the suite's coaxial case writes it, and prints those figures:
// marked as shipped, and with its singular marks left out.
TEST(Guide, BundledCoaxialLinePrintsTheGuidesFigures)
{
    e2e::CoaxCase line;
    line.rings = 2;
    line.marked = 2;
    e2e::Scratch written;
    e2e::WriteCoaxCase(written.Path("coax"), line);
    const char* const scripts[] = {"coax.dat", "coax-1.dat", "coax-2.dat", "coax-5.dat"};
    for (const char* script : scripts)
        EXPECT_TRUE(e2e::ReadFile(written.Path(script)) ==
                    e2e::ReadFile(std::string(TIRVO_SOURCE_DIR "/examples/coax/") + script))
            << "examples/coax/" << script << " is not the script the coaxial case writes";

    struct Case {
        const char* Name;
        bool Marked;
        std::vector<std::string> Printed;
    } const cases[] = {
        {"marked", true,
         {"Reflection  (0): (-46.6551 dB) 0.00464775  -1.49955", "Transmision (1): (-0.0761371 dB) 0.991273  0.830041",
          "Energy: 0.982643"}},
        {"unmarked", false,
         {"Reflection  (0): (-10.5964 dB) 0.295245  -1.36147", "Transmision (1): (-0.462046 dB) 0.948195  0.452844"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::Scratch dir;
        for (const char* script : scripts) {
            std::string text;
            for (const std::string& l : e2e::Lines(e2e::ReadFile(std::string(TIRVO_SOURCE_DIR "/examples/coax/") + script)))
                if (k.Marked || l.find(".Sg.Fix(") == std::string::npos)
                    text += l + "\n";
            dir.Write(script, text);
        }
        const e2e::RunResult run = e2e::RunTirvo(dir, "coax");
        ASSERT_EQ(0, run.Status) << run.Err;
        EXPECT_EQ(k.Marked, run.Err.empty()) << run.Err;
        EXPECT_EQ("", e2e::MissingInSequence(run.Out, k.Printed)) << run.Out;
    }
}

// The iris cases whose figures the guide gives (section 12) are those that examples/iris/iris.py
// writes: the quickest of the guide's tables print the figures the guide shows.
TEST(Guide, BundledIrisScriptWritesTheCasesOfTheLimits)
{
    if (std::system("command -v python3 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3, which runs examples/iris/iris.py, is not installed";
    struct Case {
        const char* Name;
        const char* Settings;
        const char* Printed;
    } const cases[] = {
        {"inductive", "iris=inductive nx=8 ny=2 nz=9 order=2 marked=0", "Reflection  (0): (-2.44109 dB) 0.754998  0.858214"},
        {"inductive, one cell across the height", "iris=inductive nx=8 ny=1 nz=9 order=2 marked=0",
         "Reflection  (0): (-2.66571 dB) 0.735723  0.915385"},
        {"capacitive, marked", "iris=capacitive nx=8 ny=2 nz=9 order=2 marked=1",
         "Reflection  (0): (-7.30111 dB) 0.431464  -1.13553"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        e2e::Scratch dir;
        const e2e::RunResult written = e2e::RunInScratch(
            dir, std::string("python3 '" TIRVO_SOURCE_DIR "/examples/iris/iris.py' iris ") + k.Settings, "script.out",
            "script.err");
        ASSERT_EQ(0, written.Status) << written.Err;
        const e2e::RunResult run = e2e::RunTirvo(dir, "iris");
        ASSERT_EQ(0, run.Status) << run.Err;
        EXPECT_NE(std::string::npos, run.Out.find(k.Printed)) << run.Out;
    }
}

} // namespace
