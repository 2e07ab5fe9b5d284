// Statement places, elements and faces given twice, and the shape of tetrahedra.
//
// The driver tells the modeler where the statement it runs was written, so that a refusal can name
// it. An element or face given twice over the same corners within one build would be added twice
// to the system, to a port's projection sums or to a region's integrals: refused, naming both
// statements (projection elements only since their sums were last reported, which uses them up;
// integration elements within the build or the sweep's frequency). The stages that derive fields
// from the solve read their tetrahedra again and take each as the solve did: one given twice within
// a stage is refused as well, naming both statements. A wall face given by two statements between two build starts counts once, but one of
// the two is most likely a slip (a face meant to be another): refused as well. A build is one
// frequency's system: its elements, the measurements after its solve and its integrals. Every wall
// face statement is collected for the next build start, which applies what was collected since the
// last one; an applied face stays in force for the rest of the run. A face new to the run collected
// after the build start that set the wall frames waits for the next build start, and a solve while
// it waits is refused. A statement read again by a later stage (the same script and line) is the
// same statement, and a face in force given again is no new face: neither adds to the normals.

#include "modeler/modeler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <sstream>

namespace Oxlume
{

namespace
{

// What the message calls an element of each kind, in the order of Modeler::ElementKind.
char const* const kindNames[] = {"volume element",        "current source",      "far-field face",
                                 "impedance face",        "port face",           "port face",
                                 "port projection face",  "port projection face", "integration tetrahedron",
                                 "integration triangle",  "PEC face",            "SPEC face",
                                 "PMC face",              "TEPMC face"};

bool IsProjection(int kind)
{
    return kind == Modeler::RWProjectionKind || kind == Modeler::CoaxProjectionKind;
}

// " at line 3 of guide-1.dat", or "" for no known place.
std::string AtPlace(Modeler const& modeler, Modeler::StatementPlace const& place)
{
    std::string text = modeler.PlaceText(place);
    return text.empty() ? text : " at " + text;
}

// The longest edge between the first `count` points of p.
double LongestEdge(double const (*p)[3], int count)
{
    double longest = 0.0;
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
        {
            double const dx = p[j][0] - p[i][0], dy = p[j][1] - p[i][1], dz = p[j][2] - p[i][2];
            longest = std::max(longest, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    return longest;
}

// The same statement: a known place, the same script and line.
bool SamePlace(Modeler::StatementPlace const& a, Modeler::StatementPlace const& b)
{
    return a.line > 0 && a.line == b.line && a.script == b.script;
}

} // namespace

bool Modeler::ElementKey::operator==(ElementKey const& o) const
{
    return kind == o.kind && corners[0] == o.corners[0] && corners[1] == o.corners[1] &&
           corners[2] == o.corners[2] && corners[3] == o.corners[3] && data == o.data;
}

std::size_t Modeler::ElementKeyHash::operator()(ElementKey const& k) const
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &k.data, sizeof bits);
    std::uint64_t h = static_cast<std::uint32_t>(k.kind);
    for (int i = 0; i < 4; ++i)
        h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(k.corners[i]);
    h = h * 0x9E3779B97F4A7C15ull + bits;
    // Mixes every bit into the low ones, which pick the slot: the corners of a mesh run in regular
    // steps, which the products above alone would map onto a fraction of the slots.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

Modeler::StatementPlace const* Modeler::ElementRegister::Record(ElementKey const& key, StatementPlace const& place)
{
    // At most three quarters of the slots are used, so that a search ends soon at an empty one.
    if (4 * (count + 1) > 3 * slots.size())
        Grow();
    std::size_t const mask = slots.size() - 1;
    for (std::size_t i = ElementKeyHash()(key) & mask;; i = (i + 1) & mask)
    {
        Slot& slot = slots[i];
        if (slot.generation != generation)
        {
            slot.key = key;
            slot.place = place;
            slot.generation = generation;
            ++count;
            return nullptr;
        }
        if (slot.key == key)
            return &slot.place;
    }
}

void Modeler::ElementRegister::Clear()
{
    ++generation;
    count = 0;
}

void Modeler::ElementRegister::Grow()
{
    std::vector<Slot> old;
    old.swap(slots);
    Slot empty = Slot();
    empty.generation = 0;
    slots.assign(old.empty() ? 1024 : 2 * old.size(), empty);
    unsigned const live = generation;
    generation = 1;
    count = 0;
    for (std::size_t i = 0; i < old.size(); ++i)
    {
        Slot const& slot = old[i];
        if (slot.generation == live)
            Record(slot.key, slot.place);
    }
}

int Modeler::ScriptIndex(std::string const& name)
{
    for (std::size_t i = 0; i < statementScripts.size(); ++i)
        if (statementScripts[i] == name)
            return static_cast<int>(i);
    statementScripts.push_back(name);
    return static_cast<int>(statementScripts.size() - 1);
}

std::string Modeler::PlaceText(StatementPlace const& place) const
{
    if (place.line <= 0)
        return std::string();
    std::ostringstream text;
    text << "line " << place.line;
    if (place.script >= 0 && static_cast<std::size_t>(place.script) < statementScripts.size() &&
        !statementScripts[static_cast<std::size_t>(place.script)].empty())
        text << " of " << statementScripts[static_cast<std::size_t>(place.script)];
    return text.str();
}

std::string Modeler::StatementName(char const* keyword) const
{
    return StatementText(keyword, currentStatement);
}

std::string Modeler::StatementText(char const* keyword, StatementPlace const& place) const
{
    return keyword + AtPlace(*this, place);
}

void Modeler::WriteCorners(std::ostream& out, int const* corners, int count)
{
    for (int i = 0; i < count; ++i)
        out << (i ? ", " : "") << corners[i];
}

namespace
{

// The key of an element: its kind, its corners in ascending order (an insertion sort of at most
// four), zero beyond `count`, and its data.
Modeler::ElementKey KeyOf(Modeler::ElementKind kind, int const* corners, int count, double data)
{
    Modeler::ElementKey key;
    key.kind = kind;
    for (int i = 0; i < 4; ++i)
    {
        int v = i < count ? corners[i] : 0;
        int j = i;
        for (; j > 0 && i < count && key.corners[j - 1] > v; --j)
            key.corners[j] = key.corners[j - 1];
        key.corners[j] = v;
    }
    key.data = data;
    return key;
}

// Refuses the element given again (`earlier` the place of the first): the statement, the element,
// the earlier place and `within` (" in this build; ...").
[[noreturn]] void RefuseGivenTwice(Modeler const& modeler, Modeler::ElementKind kind, int const* corners, int count,
                                   double data, char const* keyword, Modeler::StatementPlace const& earlier,
                                   std::string const& within)
{
    std::ostringstream message;
    message << modeler.StatementName(keyword) << ": the " << kindNames[kind] << " over the corners ";
    Modeler::WriteCorners(message, corners, count);
    if (kind == Modeler::SourceKind || kind == Modeler::RobinKind)
        message << " with property id " << data;
    else if (kind == Modeler::VolumeIntegralKind || kind == Modeler::SurfaceIntegralKind)
        message << " in region " << data;
    message << " was given already" << AtPlace(modeler, earlier) << within;
    throw std::invalid_argument(message.str());
}

} // namespace

void Modeler::RecordBuildElement(ElementKind kind, int const* corners, int count, double data, char const* keyword)
{
    bool const integral = kind == VolumeIntegralKind || kind == SurfaceIntegralKind;
    ElementRegister& recorded = IsProjection(kind) ? buildProjections : integral ? buildIntegrals : buildElements;
    StatementPlace const* earlier = recorded.Record(KeyOf(kind, corners, count, data), currentStatement);
    if (!earlier)
    {
        if (count == 3)
            CheckFaceOfMesh(kind, corners, currentStatement);
        return;
    }
    RefuseGivenTwice(*this, kind, corners, count, data, keyword, *earlier,
                     " in this build; given twice it would count twice, so give each element and face once");
}

void Modeler::RecordStageElement(ElementKind kind, int const* corners, int count, double data, char const* keyword,
                                 char const* stage)
{
    StatementPlace const* earlier = stageElements.Record(KeyOf(kind, corners, count, data), currentStatement);
    if (!earlier)
        return;
    RefuseGivenTwice(*this, kind, corners, count, data, keyword, *earlier,
                     std::string(" in this \"") + stage +
                         "\" stage; given twice it would count twice where the solve took it once, so give each "
                         "element once");
}

bool Modeler::RecordWallFace(ElementKind kind, int const* corners, char const* keyword)
{
    // The triangle turned so that its smallest id comes first: the same face in any rotation, in
    // the same turning sense. A face in the opposite sense is another face (its normal is opposite),
    // which the orientation check of the build start compares with the rest of its wall.
    int first = 0;
    if (corners[1] < corners[first])
        first = 1;
    if (corners[2] < corners[first])
        first = 2;
    ElementKey key;
    key.kind = kind;
    for (int i = 0; i < 3; ++i)
        key.corners[i] = corners[(first + i) % 3];
    key.corners[3] = 0;
    key.data = 0.0;

    WallFaceMap::const_iterator found = wallFaces.find(key);
    if (found != wallFaces.end())
    {
        // A later stage reading the same script again runs the same statement again: the face is
        // collected already and weighs once.
        if (SamePlace(found->second, currentStatement))
            return false;
        std::ostringstream message;
        message << StatementName(keyword) << ": the " << kindNames[kind] << " (";
        WriteCorners(message, corners, 3);
        message << ") was given already" << AtPlace(*this, found->second)
                << " since the last build start; a face counts once in the normals of its nodes however often it "
                   "is given, so two statements of one face are most likely a slip: give each wall face once";
        throw std::invalid_argument(message.str());
    }
    wallFaces.emplace(key, currentStatement);

    // A face that a build start applied (read again after it by the build reading the script of the
    // volume elements, or given again for a later build, in either turning sense) is part of the
    // frames in force; any other face waits for the next build start.
    ElementKey reversed = key;
    std::swap(reversed.corners[1], reversed.corners[2]);
    bool const inForce = appliedWallFaces.count(key) > 0 || appliedWallFaces.count(reversed) > 0;
    if (buildStarted && !inForce && !wallFaceWaiting)
    {
        wallFaceWaiting = true;
        waitingWallFace = key;
        for (int i = 0; i < 3; ++i)
            waitingWallFace.corners[i] = corners[i];
        waitingWallPlace = currentStatement;
        // Faces given after the solve of a build are given for the next build: nothing to warn of.
        if (!buildSolved)
        {
            std::cerr << "Warning! The " << kindNames[kind] << " (";
            WriteCorners(std::cerr, corners, 3);
            std::cerr << ")" << AtPlace(*this, currentStatement) << " comes after the build start"
                      << AtPlace(*this, buildStartPlace)
                      << ", which set the wall frames: it and the wall faces after it take effect only at the next "
                         "build start (\"ElementsGroup\"), and a solve before that is refused."
                      << std::endl;
        }
    }
    return !inForce;
}

void Modeler::ForgetBuildElements()
{
    ForgetMeshTetrahedra();
    buildElements.Clear();
    buildProjections.Clear();
    buildIntegrals.Clear();
    ForgetPortFaces();
}

void Modeler::ForgetProjections()
{
    buildProjections.Clear();
    projectionFaces.clear();
    projectionsOrigin.statements = 0;
}

void Modeler::SumsOrigin::Note(StatementPlace const& at, char const* what, double solved)
{
    // A report printed the statements before it: this one starts the count of those it has not.
    if (reported)
        statements = 0;
    reported = false;
    if (statements++ > 0)
        return;
    place = at;
    keyword = what;
    frequency = solved;
}

std::string Modeler::SumsOriginText(SumsOrigin const& origin, char const* kind) const
{
    std::ostringstream text;
    if (origin.statements == 1)
        text << "the " << kind << " statement " << StatementText(origin.keyword, origin.place);
    else
        text << "the " << origin.statements << " " << kind << " statements from "
             << StatementText(origin.keyword, origin.place) << " on";
    text << ", measured on the solution at " << origin.frequency / (2.0 * 3.141592653589793) << " Hz";
    return text.str();
}

void Modeler::MarkWallFacesApplied()
{
    for (WallFaceMap::const_iterator it = wallFaces.begin(); it != wallFaces.end(); ++it)
    {
        if (solved.order != 0 && appliedWallFaces.count(it->first) == 0)
            solved.wallFacesSinceSolve.insert(it->first);
        appliedWallFaces[it->first] = it->second;
    }
    wallFaces.clear();
    wallFaceWaiting = false;
    buildSolved = false;
    buildStarted = true;
    buildStartPlace = currentStatement;
}

void Modeler::CheckNoWallFacesWaiting()
{
    if (!wallFaceWaiting)
    {
        buildSolved = true;
        return;
    }
    std::ostringstream message;
    message << StatementName("Solve") << ": the " << kindNames[waitingWallFace.kind] << " (";
    WriteCorners(message, waitingWallFace.corners, 3);
    message << ")" << AtPlace(*this, waitingWallPlace) << " came after the build start"
            << AtPlace(*this, buildStartPlace)
            << " and is not part of the system being solved; wall faces take effect at the build start "
               "(\"ElementsGroup\") after them, so give them before it";
    throw std::runtime_error(message.str());
}

void Modeler::CheckBuildHasTetrahedra() const
{
    bool found = !buildStarted;
    buildElements.ForEach([&](ElementKey const& key, StatementPlace const&) { found = found || key.kind == VolumeKind; });
    if (found)
        return;
    std::ostringstream message;
    message << StatementName("Solve") << ": no tetrahedron was read for the system of the build start ("
            << StatementText("ElementsGroup", buildStartPlace)
            << "), so it holds no volume element and its results would mean nothing; give the volume elements "
               "(\"VE\") between the build start and the solve (the \"Build\" stage reads them from the case's "
               "-1.dat script)";
    throw std::runtime_error(message.str());
}

void Modeler::CheckDistinctCorners(int const* ids, char const* keyword) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (ids[i] == ids[j])
            {
                std::ostringstream message;
                message << StatementName(keyword) << ": the tetrahedron ";
                WriteCorners(message, ids, 4);
                message << " repeats the corner " << ids[i] << "; a tetrahedron has four distinct corners";
                throw std::invalid_argument(message.str());
            }
}

void Modeler::CheckTetrahedronShape(int const* ids, std::vector<boost::shared_ptr<Node> > const& nodes,
                                    char const* keyword)
{
    CheckDistinctCorners(ids, keyword);
    double p[4][3];
    for (int c = 0; c < 4; ++c)
        for (int d = 0; d < 3; ++d)
            p[c][d] = (*nodes[static_cast<std::size_t>(c)])[d];
    double const longest = LongestEdge(p, 4);
    double const volume = VolumeOfTetrahedra(nodes);
    // Rounding leaves a flat tetrahedron a tiny volume rather than none: what is below a small
    // fraction of the cube of the longest edge is no volume. Sizes beyond the range of doubles
    // can't be judged here; the solve refuses the values they lead to.
    double const smallest = 1e-12 * longest * longest * longest;
    if (std::isfinite(smallest) && std::isfinite(volume) && !(volume > smallest))
    {
        std::ostringstream message;
        message << StatementName(keyword) << ": the tetrahedron ";
        WriteCorners(message, ids, 4);
        message << " is flat: its volume " << volume << " m^3 is not above 1e-12 times the cube of its longest edge ("
                << longest << " m)";
        throw std::invalid_argument(message.str());
    }
}

} // namespace Oxlume
