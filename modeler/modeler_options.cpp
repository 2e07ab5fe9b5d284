// Modeler construction, analysis options, the build start and the equation numbering.

#include "modeler/modeler.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>


namespace Oxlume
{

Modeler::Modeler(boost::shared_ptr<Model> sharedModel)
    : ModelerRecords::SolveRecords(*this),
      complexZero(0.0, 0.0),
      model(sharedModel),
      buildStartTime(0),
      buildEndTime(0),
      frequency(0.0),
      areaWeightedNormals(false),
      freeEquationCount(0),
      elementOrder(1),
      curvedElements(false),
      modeExy3D(false),
      modeEz3D(false),
      modeEa3D(false),
      assembledContributions(0),
      numberedDofCount(0)
{
}

Modeler::~Modeler()
{
    if (PropertiesWatch() == &takings)
        PropertiesWatch() = nullptr;
}

void Modeler::SetProblemType(String const& word)
{
    std::string const& w = word;
    if (w == "E3D")
    {
        modeExy3D = modeEz3D = modeEa3D = false;
    }
    else if (w == "Ez3D")
    {
        modeEz3D = true;
        modeExy3D = modeEa3D = false;
    }
    else if (w == "Exy3D")
    {
        modeExy3D = true;
        modeEz3D = modeEa3D = false;
    }
    else if (w == "Ea3D")
    {
        modeEa3D = true;
        modeExy3D = modeEz3D = false;
    }
    else if (w == "Project")
        PrintProjection();
    else if (w == "GAv")
        areaWeightedNormals = false;
    else if (w == "AWg")
        areaWeightedNormals = true;
    else if (w == "RFIG")
        readInitialGuess = true;
    else if (w == "NRFIG")
        readInitialGuess = false;
    else if (w == "NWRIF")
        writeStepResult = writeFinalResult = false;
    else if (w == "ESWRIF")
        writeStepResult = writeFinalResult = true;
    else if (w == "FSWRIF")
    {
        writeStepResult = false;
        writeFinalResult = true;
    }
    else if (w == "QE")
    {
        curvedElements = true;
        elementOrder = 2;
    }
    else if (w == "LE")
        curvedElements = false;
    else if (w == "1st")
        elementOrder = 1;
    else if (w == "2nd")
        elementOrder = 2;
    else if (w == "3rd")
        elementOrder = 3;
    else if (w == "4th")
        elementOrder = 4;
    else
    {
        static char const* const threads[] = {"1pr", "2pr", "3pr", "4pr", "5pr",
                                              "6pr", "7pr", "8pr", "9pr", "10pr"};
        for (int i = 0; i < 10; ++i)
            if (w == threads[i])
            {
                threadCount = i + 1;
                return;
            }
        // Any other word is not an option: nothing changes. It is most likely a misspelt option
        // or stage, so it is named on standard error.
        std::cerr << "Warning! Unknown ProblemType ignored: " << w << std::endl;
    }
}

void Modeler::SetFrequency(double w)
{
    SetFrequency(w, std::string());
}

void Modeler::SetFrequency(double w, std::string const& source)
{
    frequency = w;
    frequencySource = source;
}

bool Modeler::SameFrequency(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

void Modeler::FrequenciesInHz(double a, double b, std::string& aText, std::string& bText)
{
    double const hzA = a / (2.0 * 3.141592653589793);
    double const hzB = b / (2.0 * 3.141592653589793);
    // Six digits as everywhere else, more only where six would print two different frequencies
    // alike; seventeen tell any two doubles apart.
    for (int digits = 6; digits <= 17; ++digits)
    {
        std::ostringstream textA, textB;
        textA.precision(digits);
        textB.precision(digits);
        textA << hzA;
        textB << hzB;
        aText = textA.str();
        bText = textB.str();
        if (aText != bText)
            return;
    }
}

int Modeler::ElementOrder()
{
    return static_cast<int>(elementOrder);
}

int Modeler::ComponentSlot(Variable<double> const& variable)
{
    if (variable.Key() == Ex.Key())
        return 0;
    if (variable.Key() == Ey.Key())
        return 1;
    if (variable.Key() == Ez.Key())
        return 2;
    return -1;
}

void Modeler::FreeCDof(unsigned nodeId, Variable<double> const& variable)
{
    boost::shared_ptr<Node> node = NodeOfId(static_cast<int>(nodeId), "FreeC");
    int const slot = ComponentSlot(variable);
    if (slot >= 0)
        node->GetDof(slot)->FreeDof();
}

void Modeler::FixCDof(unsigned, Variable<double> const&, std::vector<double> const&)
{
    // Components are fixed only by boundary frames, contact, periodic pairing, the component modes
    // and the curved-mesh node elimination, always to zero; this statement has no effect.
}

void Modeler::FixDof(unsigned nodeId, Variable<double> const& variable, double const& value)
{
    if (variable.Key() == Sg.Key())
    {
        singularityLayers[0][nodeId] = value;
        singularMarkPlaces[nodeId] = currentStatement;
    }
}

void Modeler::IniBuilding()
{
    // A new build: projections and integrals of an earlier solve that nothing used must not reach
    // its reports.
    std::string const start = "the build start (" + StatementName("ElementsGroup") + ")";
    DropUnusedProjections(start);
    DropUnusedIntegrals(start);
    // What the elements of the build take from here on is what its system is solved with.
    OpenBuildTakings();
    std::cout << "Nodes read." << std::endl << std::endl;
    std::cout << "Setting normals and DOFs..." << std::endl;
    // The contact set-up lets go of the tetrahedra that the stages before the build start read.
    reentrantEdgesPending = true;
    reentrantEdgeCount = 0;
    LookForReentrantWallEdges(contactTetrahedra);
    SetContactDiscontinuity();
    SetNormals();
    SetPBC();
    FixOnRotationAxis();
    if (modeExy3D)
        SetAllcEzToCero();
    if (modeEz3D)
        SetAllcExyToCero();
    axisJudgedWithoutTetrahedra = false;
    if (modeEa3D)
        SetAllcEyzToCero();
    SetDofSet();
    WarnUntiedCoincidentCorners();
    WarnReentrantWallEdges();
    std::cout << "Done." << std::endl << std::endl;
    std::cout << "Building linear system..." << std::endl;
    buildStartTime = time(0);
}

void Modeler::SetDofSet()
{
    std::size_t total = dofSet.size();
    std::vector<unsigned> ids;
    ids.reserve(total);
    unsigned freeCounter = 0;
    unsigned fixedCounter = static_cast<unsigned>(total);
    for (std::set<boost::shared_ptr<Dof>, ComparePDof>::const_iterator it = dofSet.begin();
         it != dofSet.end(); ++it)
    {
        if ((*it)->IsFixed())
            ids.push_back(--fixedCounter);
        else
            ids.push_back(freeCounter++);
    }

    // The assembled entries are addressed by equation ids: a new numbering would scatter them over
    // the wrong unknowns, so it is refused while the system holds contributions.
    if (assembledContributions > 0 && !systemReleased)
    {
        bool changed = static_cast<int>(freeCounter) != freeEquationCount;
        std::size_t i = 0;
        for (std::set<boost::shared_ptr<Dof>, ComparePDof>::const_iterator it = dofSet.begin();
             !changed && it != dofSet.end(); ++it, ++i)
            changed = (*it)->EquationId() != ids[i];
        if (changed)
        {
            std::ostringstream message;
            message << "Modeler::SetDofSet: a new build start would renumber the equations while the "
                       "system already holds assembled contributions (free equations "
                    << freeEquationCount << " before, " << freeCounter << " now)";
            throw std::runtime_error(message.str());
        }
    }

    std::size_t i = 0;
    for (std::set<boost::shared_ptr<Dof>, ComparePDof>::const_iterator it = dofSet.begin();
         it != dofSet.end(); ++it, ++i)
        (*it)->SetEquationId(ids[i]);
    // A solved system is followed by a new one: a new build, in which every element is given anew.
    if (systemReleased)
        ForgetBuildElements();

    freeEquationCount = static_cast<int>(freeCounter);
    numberedDofCount = total;
    // The last solution starts the next solve of the same elements; one of another order or curved
    // option is numbered for other nodes, and the solve starts from zero as a run at the new order
    // alone does.
    if (solved.order != 0 && (solved.order != elementOrder || solved.curved != curvedElements))
        std::fill(solution.begin(), solution.end(), complexZero);
    solution.resize(freeCounter, complexZero);
    rightHandSide.resize(freeCounter, complexZero);
    systemMatrix.Resize(freeCounter);
    if (systemReleased)
        assembledContributions = 0;
    systemReleased = false;
}

} // namespace Oxlume
