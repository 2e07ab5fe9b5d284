#include "driver/statements.h"

#include <iostream>
#include <stdexcept>
#include <utility>

#include "core/oxlume.h"
#include "core/stop_request.h"
#include "modeler/modeler.h"
#include "output/output.h"

using Oxlume::Kernel;
using Oxlume::String;
using Oxlume::Variable;
using Oxlume::Vector;

Oxlume::String block_name;

namespace
{

// Refuses a node id that names no node of the model.
void CheckNodeId(Kernel* kernel, long id, const char* keyword)
{
    if (id < 1 || id > kernel->NodeCount()) {
        String message;
        message << keyword << " statement: node " << id << " does not exist (the model has "
                << kernel->NodeCount() << " nodes)";
        throw std::invalid_argument(message);
    }
}

} // namespace

// ---- Statement ---------------------------------------------------------------------------------

void Statement::Execute(Kernel*) {}

bool Statement::Value(Kernel*)
{
    return false;
}

Statement::~Statement() {}

void Statement::Run(Kernel* kernel)
{
    if (mLine <= 0 || !kernel->ModelerPtr) {
        Execute(kernel);
        return;
    }
    Oxlume::Modeler& modeler = *kernel->ModelerPtr;
    const Oxlume::Modeler::StatementPlace outer = modeler.currentStatement;
    modeler.currentStatement.script = mScript;
    modeler.currentStatement.line = mLine;
    try {
        Execute(kernel);
    } catch (...) {
        // The innermost failing statement is the one the error is about: the statements around
        // it, and those of the outer scripts that read its script, fail with it, later.
        if (kernel->FailedStatementPlace.empty())
            kernel->FailedStatementPlace = kernel->StatementPlace();
        modeler.currentStatement = outer;
        throw;
    }
    modeler.currentStatement = outer;
}

// ---- model definition --------------------------------------------------------------------------

void GenerateNodeStatement::Execute(Kernel* kernel)
{
    // Nodes are found at position id - 1 everywhere, so they must come numbered 1, 2, 3, ...
    const int expected = kernel->NodeCount() + 1;
    if (mId != expected) {
        String message;
        message << "node " << mId << " is out of order: the next node must be numbered " << expected;
        throw std::invalid_argument(message);
    }
    boost::shared_ptr<Oxlume::Node> node(new Oxlume::Node(mId, mX, mY, mZ));
    kernel->ModelPtr->AddNode(node);
    node->AddDofs(kernel->ModelerPtr->dofSet);
}

template <class T>
void GeneratePropertiesStatement<T>::Execute(Kernel* kernel)
{
    // Another value than the solve's is a change that what reads its solution must not read through.
    kernel->ModelerPtr->RecordPropertyGiven(mId, mVariable, mValue);
    kernel->ModelerPtr->SetProperties(mId, mVariable, mValue);
}

template class GeneratePropertiesStatement<double>;
template class GeneratePropertiesStatement<Vector<double> >;
template class GeneratePropertiesStatement<Oxlume::Matrix<double> >;

void SetElementsGroup::Execute(Kernel* kernel)
{
    block_name = mName;
    kernel->IniBuilding();
}

void SetProblemType::Execute(Kernel* kernel)
{
    kernel->SetProblemType(mName);
}

void SetFrequency::Execute(Kernel* kernel)
{
    kernel->SetFrequency(mFrequency);
}

void SweepFrequency::Execute(Kernel* kernel)
{
    kernel->SweepFrequency(mStart, mEnd, mStep);
}

// ---- element statements with a fixed number of node ids ----------------------------------------

FixedElementStatement::FixedElementStatement(const char* keyword, int node_count, const int* nodes,
                                             unsigned property)
    : mKeyword(keyword), mNodeCount(node_count), mProperty(property)
{
    for (int i = 0; i < 4; ++i)
        mNodes[i] = nodes[i];
}

void FixedElementStatement::CheckNodes(Kernel* kernel) const
{
    for (int i = 0; i < mNodeCount; ++i)
        CheckNodeId(kernel, mNodes[i], mKeyword);
}

void GenerateVolumeElementStatement::Execute(Kernel* kernel)
{
    Oxlume::Modeler& modeler = *kernel->ModelerPtr;
    // Only the first raised stage flag counts, in this order.
    if (kernel->BuildStage) {
        CheckNodes(kernel);
        modeler.GenerateVolumeElement(mNodes, mProperty);
    } else if (kernel->CreateHONodesStage) {
        CheckNodes(kernel);
        modeler.CreateHONodes(mNodes);
        modeler.ContactProperties(mNodes, mProperty);
    } else if (kernel->PrintHOMeshStage) {
        CheckNodes(kernel);
        switch (modeler.ElementOrder()) {
        case 1: {
            int connectivity[5] = {mNodes[0], mNodes[1], mNodes[2], mNodes[3], static_cast<int>(mProperty)};
            ++kernel->HOElementCounter;
            kernel->OutputPtr->PrintHOElement(kernel->HOElementCounter, connectivity);
            break;
        }
        case 2:
            kernel->PrintHOElementInMesh_2ndToLinear(mNodes, mProperty);
            break;
        case 3:
            kernel->PrintHOElementInMesh_3thToLinear(mNodes, mProperty);
            break;
        case 4:
            kernel->PrintHOElementInMesh_4thToLinear(mNodes, mProperty);
            break;
        default:
            break;
        }
    } else if (kernel->FindSing2LStage) {
        CheckNodes(kernel);
        modeler.FindSing2L(mNodes);
    } else if (kernel->FindSing3LStage) {
        CheckNodes(kernel);
        modeler.FindSing3L(mNodes);
    } else if (kernel->FindSing4LStage) {
        CheckNodes(kernel);
        modeler.FindSing4L(mNodes);
    } else if (kernel->FindSing5LStage) {
        CheckNodes(kernel);
        modeler.FindSing5L(mNodes);
    } else if (kernel->FindSing6LStage) {
        CheckNodes(kernel);
        modeler.FindSing6L(mNodes);
    } else if (kernel->CalculateHStage) {
        CheckNodes(kernel);
        modeler.CalculateHElement(mNodes, mProperty);
    } else if (kernel->CalculateJouleHeatingStage) {
        CheckNodes(kernel);
        modeler.CalculateJouleHElement(mNodes, mProperty);
    } else if (kernel->CalculateJStage) {
        CheckNodes(kernel);
        modeler.CalculateJVEElement(mNodes, mProperty);
    }
}

void GenerateSourceElementStatement::Execute(Kernel* kernel)
{
    CheckNodes(kernel);
    if (kernel->CalculateJStage)
        kernel->ModelerPtr->CalculateJJEElement(mNodes, mProperty);
    else
        kernel->ModelerPtr->GenerateSourceElement(mNodes, mProperty);
}

void GenerateFarFieldElementStatement::Execute(Kernel* kernel)
{
    if (kernel->CalculateJStage)
        return;
    CheckNodes(kernel);
    kernel->ModelerPtr->GenerateFarFieldElement(mNodes);
}

void GenerateGenRobinElementStatement::Execute(Kernel* kernel)
{
    if (kernel->CalculateJStage)
        return;
    CheckNodes(kernel);
    kernel->ModelerPtr->GenerateGenericRobinElement(mNodes, mProperty);
}

void GenerateRWPortTE10ElementStatement::Execute(Kernel* kernel)
{
    if (kernel->CalculateJStage)
        return;
    CheckNodes(kernel);
    kernel->ModelerPtr->GenerateRWPortTE10Element(mNodes, mProperty);
}

void GenerateCoaxPortTEMElementStatement::Execute(Kernel* kernel)
{
    if (kernel->CalculateJStage)
        return;
    CheckNodes(kernel);
    kernel->ModelerPtr->GenerateCoaxPortTEMElement(mNodes, mProperty);
}

void GenerateProjectionCoaxialTEMStatement::Execute(Kernel* kernel)
{
    CheckNodes(kernel);
    Oxlume::SolutionReaderScope reader;
    kernel->ModelerPtr->GenerateProjectionCoaxPortTEM(mNodes, mProperty);
}

void GenerateProjectionRWPortTE10Statement::Execute(Kernel* kernel)
{
    CheckNodes(kernel);
    Oxlume::SolutionReaderScope reader;
    kernel->ModelerPtr->GenerateProjectionRWPortTE10(mNodes, mProperty);
}

// The integrals read the solution and the H and J derived from it.
static void CheckIntegralReads(Kernel* kernel, const char* keyword)
{
    Oxlume::Modeler& modeler = *kernel->ModelerPtr;
    const std::string operation = modeler.StatementName(keyword);
    modeler.CheckSolved(operation, "the integral reads the solution");
    for (unsigned key : {Oxlume::REAL_H.Key(), Oxlume::IMAG_H.Key(), Oxlume::REAL_J.Key(), Oxlume::IMAG_J.Key()})
        modeler.CheckDerived(operation, key);
}

void GenerateSurfIntElementStatement::Execute(Kernel* kernel)
{
    CheckNodes(kernel);
    CheckIntegralReads(kernel, "PSIE");
    Oxlume::SolutionReaderScope reader;
    kernel->ModelerPtr->GenerateSurfIntElement(mNodes, mProperty);
}

void GenerateVolIntElementStatement::Execute(Kernel* kernel)
{
    CheckNodes(kernel);
    CheckIntegralReads(kernel, "PVIE");
    Oxlume::SolutionReaderScope reader;
    kernel->ModelerPtr->GenerateVolIntElement(mNodes, mProperty);
}

void GeneratePBCElementStatement::Execute(Kernel* kernel)
{
    // The fourth integer is the pairing key, not a node.
    CheckNodes(kernel);
    kernel->ModelerPtr->GeneratePBCElement(mNodes, mProperty);
}

// "BE", "PE" and "PEL" are read and have no effect.
void GenerateBoundaryElementStatement::Execute(Kernel*) {}
void GenerateProjectionElementStatement::Execute(Kernel*) {}
void GenerateProjectionLineElementStatement::Execute(Kernel*) {}

// ---- element statements with a node list -------------------------------------------------------

void ListElementStatement::CheckNodes(Kernel* kernel) const
{
    if (static_cast<int>(mNodes.size()) < mCount) {
        String message;
        message << mKeyword << " statement: " << mNodes.size() << " node ids given, " << mCount << " needed";
        throw std::invalid_argument(message);
    }
    for (std::size_t i = 0; i < mNodes.size(); ++i)
        CheckNodeId(kernel, mNodes[i], mKeyword);
}

std::string ListElementStatement::ExtraIds() const
{
    String ids;
    for (std::size_t i = static_cast<std::size_t>(mCount); i < mNodes.size(); ++i)
        ids << (i > static_cast<std::size_t>(mCount) ? ", " : "") << mNodes[i];
    return ids;
}

void ListElementStatement::RefuseExtraIds(Kernel* kernel, const char* takes, const char* remedy) const
{
    if (static_cast<int>(mNodes.size()) <= mCount)
        return;
    String message;
    message << kernel->ModelerPtr->StatementName(mKeyword) << ": " << mNodes.size() << " node ids given, but "
            << takes << "; the ids after the first " << mCount << " (" << ExtraIds() << ") would be dropped, "
            << remedy;
    throw std::invalid_argument(message);
}

void ListElementStatement::WarnOfExtraIds(Kernel* kernel, const char* takes) const
{
    if (static_cast<int>(mNodes.size()) <= mCount)
        return;
    const Oxlume::Modeler::StatementPlace& place = kernel->ModelerPtr->currentStatement;
    if (place.line > 0 && !kernel->DroppedIdsWarned.insert(std::make_pair(place.script, place.line)).second)
        return;
    std::cerr << "Warning! " << kernel->ModelerPtr->StatementName(mKeyword) << " gives " << mNodes.size()
              << " node ids, but " << takes << ": the ids after the first " << mCount << " (" << ExtraIds()
              << ") are dropped." << std::endl;
}

std::vector<int> ListElementStatement::NodeList() const
{
    return std::vector<int>(mNodes.begin(), mNodes.end());
}

namespace
{

// A face statement names one triangle. With a fourth corner it names a polygon, and only its first
// triangle would be taken: the rest of the face would be left out with no word.
const char* const kFaceTakes = "a face statement takes the three corners of one triangle";
const char* const kFaceRemedy = "leaving the rest of the face out: give a quadrilateral or a polygon as triangles, "
                                "one statement each";

} // namespace

void GeneratePECElementStatement::Execute(Kernel* kernel)
{
    CheckNodes(kernel);
    RefuseExtraIds(kernel, kFaceTakes, kFaceRemedy);
    std::vector<int> ids = NodeList();
    kernel->ModelerPtr->GeneratePECElement(ids);
}

void GeneratePMCElementStatement::Execute(Kernel* kernel)
{
    CheckNodes(kernel);
    RefuseExtraIds(kernel, kFaceTakes, kFaceRemedy);
    std::vector<int> ids = NodeList();
    kernel->ModelerPtr->GeneratePMCElement(ids);
}

void GenerateSPECElementStatement::Execute(Kernel* kernel)
{
    CheckNodes(kernel);
    RefuseExtraIds(kernel, kFaceTakes, kFaceRemedy);
    std::vector<int> ids = NodeList();
    kernel->ModelerPtr->GenerateSPECElement(ids);
}

void GenerateTEPMCElementStatement::Execute(Kernel* kernel)
{
    CheckNodes(kernel);
    RefuseExtraIds(kernel, kFaceTakes, kFaceRemedy);
    std::vector<int> ids = NodeList();
    kernel->ModelerPtr->GenerateTEPMCElement(ids);
}

void GenerateVEQElementStatement::Execute(Kernel* kernel)
{
    // Ten node ids and, last, the property id. With more entries the last one is not the property id
    // the statement reads, so no reading of them is sure.
    if (static_cast<int>(mNodes.size()) < mCount) {
        String message;
        message << mKeyword << " statement: " << mNodes.size() << " entries given, " << mCount
                << " needed (ten nodes and the property id)";
        throw std::invalid_argument(message);
    }
    if (static_cast<int>(mNodes.size()) > mCount) {
        String message;
        message << kernel->ModelerPtr->StatementName(mKeyword) << ": " << mNodes.size()
                << " entries given, but a quadratic tetrahedron takes " << mCount
                << ", its ten nodes and, last, its property id; the entries after the first " << mCount << " ("
                << ExtraIds() << ") would be dropped and the entry " << mNodes[mCount - 1]
                << " read as the property id";
        throw std::invalid_argument(message);
    }
    for (int i = 0; i < 10; ++i)
        CheckNodeId(kernel, mNodes[i], mKeyword);
    std::vector<int> ids = NodeList();
    kernel->ModelerPtr->GenerateVEQElement(ids);
}

void GenerateCorrectCtCNormalStatement::Execute(Kernel* kernel)
{
    CheckNodes(kernel);
    RefuseExtraIds(kernel, kFaceTakes, kFaceRemedy);
    std::vector<int> ids = NodeList();
    kernel->ModelerPtr->GenerateCorrectCTCNormals(ids);
}

// The six corners make a whole contact pair, checked as any other; ids after them could only add
// what another statement gives (another pair, or the high-order nodes that the pair ties by
// itself), and a pair left out is found by the build start, which warns of nodes that share a
// position untied. So the dropped ids are warned of, not refused.
void GenerateContactStatement::Execute(Kernel* kernel)
{
    CheckNodes(kernel);
    WarnOfExtraIds(kernel, "a contact statement takes six, the three corners of each of its two faces");
    std::vector<int> ids = NodeList();
    ids.resize(static_cast<std::size_t>(mCount));
    kernel->ModelerPtr->GenerateContactPairs(ids);
}

// ---- degrees of freedom ------------------------------------------------------------------------

void FixDofStatement::Execute(Kernel* kernel)
{
    CheckNodeId(kernel, mId, "Fix");
    kernel->ModelerPtr->FixDof(mId, mVariable, mValue);
}

void FixCDofStatement::Execute(Kernel* kernel)
{
    CheckNodeId(kernel, mId, "FixC");
    kernel->ModelerPtr->FixCDof(mId, mVariable, std::vector<double>(mValues.begin(), mValues.end()));
}

void FreeCDofStatement::Execute(Kernel* kernel)
{
    CheckNodeId(kernel, mId, "FreeC");
    const int slot = Oxlume::Modeler::ComponentSlot(mVariable);
    // Any other variable is not a component: the statement changes nothing.
    if (slot >= 0)
        kernel->RefuseFreeingNumberedComponent(mId, slot);
    kernel->ModelerPtr->FreeCDof(mId, mVariable);
}

// ---- solution ----------------------------------------------------------------------------------

void GenerateLinearSolverStatement::Execute(Kernel* kernel)
{
    // The names are kept, so the statement selects the same solver each time it runs in a loop.
    kernel->GenerateLinearSolver(mPreconditioner, mMethod, mMaxIterations, mReportInterval, mTolerance);
}

void GenerateSolvingStrategyStatement::Execute(Kernel* kernel)
{
    kernel->GenerateSolvingStrategy(mA, mB, mC);
}

void SolveStatement::Execute(Kernel* kernel)
{
    kernel->Solve(mA, mB);
}

void ProcessStatement::Execute(Kernel* kernel)
{
    kernel->Execute(mA, mB);
}

// ---- results -----------------------------------------------------------------------------------

namespace
{

// A value that was stored, not merely created empty by a read.
bool HoldsValue(double) { return true; }
bool HoldsValue(const Vector<double>& value) { return !value.empty(); }
bool HoldsValue(const Oxlume::Matrix<double>& value) { return value.RowCount() != 0; }

template <class T>
bool AnyNodeHolds(Kernel* kernel, const Variable<T>& variable)
{
    Oxlume::Model& model = *kernel->ModelPtr;
    Oxlume::Model::NodesArrayType& nodes = model.GetNodesArray();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (model.Has(variable, *nodes[i]) && HoldsValue(model(variable, *nodes[i])))
            return true;
    return false;
}

// The input keyword of a derived result and what derives it.
struct Derivation {
    unsigned Key;
    const char* Keyword;
    const char* Remedy;
};

const Derivation* FindDerivation(unsigned key)
{
    static const Derivation derivations[] = {
        {Oxlume::REAL_E.Key(), "REAL_E", "CalculateNodal(REAL_E) after the solve"},
        {Oxlume::IMAG_E.Key(), "IMAG_E", "CalculateNodal(IMAG_E) after the solve"},
        {Oxlume::E.Key(), "E", "CalculateNodal(REAL_E) and CalculateNodal(IMAG_E), then CalculateNodal(E)"},
        {Oxlume::MOD_E.Key(), "MOD_E",
         "CalculateNodal(REAL_E) and CalculateNodal(IMAG_E), then CalculateNodal(MOD_E)"},
        {Oxlume::LOG_MOD_E.Key(), "LOG_MOD_E",
         "CalculateNodal(REAL_E) and CalculateNodal(IMAG_E), then CalculateNodal(LOG_MOD_E)"},
        {Oxlume::REAL_H.Key(), "REAL_H", "the \"CalculateH\" stage, then CalculateNodal(REAL_H)"},
        {Oxlume::IMAG_H.Key(), "IMAG_H", "the \"CalculateH\" stage, then CalculateNodal(IMAG_H)"},
        {Oxlume::H.Key(), "H",
         "the \"CalculateH\" stage, CalculateNodal(REAL_H) and CalculateNodal(IMAG_H), then CalculateNodal(H)"},
        {Oxlume::MOD_H.Key(), "MOD_H",
         "the \"CalculateH\" stage, CalculateNodal(REAL_H) and CalculateNodal(IMAG_H), then CalculateNodal(MOD_H)"},
        {Oxlume::LOG_MOD_H.Key(), "LOG_MOD_H",
         "the \"CalculateH\" stage, CalculateNodal(REAL_H) and CalculateNodal(IMAG_H), then "
         "CalculateNodal(LOG_MOD_H)"},
        {Oxlume::REAL_J.Key(), "REAL_J", "the \"CalculateJ\" stage"},
        {Oxlume::IMAG_J.Key(), "IMAG_J", "the \"CalculateJ\" stage"},
        {Oxlume::MOD_J.Key(), "MOD_J", "the \"CalculateJ\" stage"},
        {Oxlume::J.Key(), "J", "the \"CalculateJ\" stage, then CalculateNodal(J)"},
        {Oxlume::BOUNDARY_NORMALS.Key(), "BOUNDARY_NORMALS", "CalculateNodal(BOUNDARY_NORMALS) after the build"},
        {Oxlume::CONTACT_NORMALS.Key(), "CONTACT_NORMALS", "CalculateNodal(CONTACT_NORMALS) after the build"},
    };
    for (const Derivation& d : derivations)
        if (d.Key == key)
            return &d;
    return nullptr;
}

} // namespace

// A result that no node holds would be written as zeros at every node, as if it had been derived.
// A Print while the result mesh is open is left to the output, which refuses it first.
template <class T>
void PrintStatement<T>::Execute(Kernel* kernel)
{
    if (!kernel->OutputPtr->ResultMeshOpen() && !AnyNodeHolds(kernel, mVariable)) {
        const Derivation* derivation = FindDerivation(mVariable.Key());
        String message;
        message << "Print(" << (derivation ? derivation->Keyword : mVariable.Name().c_str()) << ")";
        const std::string place = kernel->ModelerPtr->PlaceText(kernel->ModelerPtr->currentStatement);
        if (!place.empty())
            message << " in " << place;
        message << ": no node holds a value of " << mVariable.Name() << ", so every node would be written as zero; ";
        if (derivation)
            message << "derive it first: " << derivation->Remedy;
        else
            message << "nothing has given it a value at any node";
        throw std::runtime_error(message);
    }
    // The fields hold values derived from the solution; the normals come from the build.
    const unsigned key = mVariable.Key();
    const Derivation* field = FindDerivation(key);
    const bool solutionField =
        field && key != Oxlume::BOUNDARY_NORMALS.Key() && key != Oxlume::CONTACT_NORMALS.Key();
    Oxlume::Modeler& modeler = *kernel->ModelerPtr;
    const std::string operation =
        modeler.StatementName(("Print(" + std::string(field ? field->Keyword : mVariable.Name().c_str()) + ")").c_str());
    // Before any solve nothing derives a field (what would is refused), so a node holds one only by
    // a value given to it, which is printed as it stands.
    if (solutionField)
        modeler.CheckNodalSolution(operation);
    // A field derived from an earlier solve is not the last solve's.
    modeler.CheckDerived(operation, key);
    // The sums of the "CalculateH" stage are no H until averaged.
    if (key == Oxlume::REAL_H.Key() || key == Oxlume::IMAG_H.Key())
        modeler.CheckHAveraged(operation, key == Oxlume::REAL_H.Key(), key == Oxlume::IMAG_H.Key(), "printing it");
    kernel->OutputPtr->Print(mVariable);
    if (solutionField)
        modeler.solved.resultsPrinted = true;
}

template class PrintStatement<double>;
template class PrintStatement<Vector<double> >;
template class PrintStatement<Oxlume::Matrix<double> >;

template <class T>
void PrintOnGaussPointsStatement<T>::Execute(Kernel* kernel)
{
    kernel->OutputPtr->PrintOnGaussPoints(mVariable, mName);
}

template class PrintOnGaussPointsStatement<double>;
template class PrintOnGaussPointsStatement<Vector<double> >;
template class PrintOnGaussPointsStatement<Oxlume::Matrix<double> >;

template <class T>
void CalculateNodalStatement<T>::Execute(Kernel* kernel)
{
    const Derivation* field = FindDerivation(mVariable.Key());
    if (field && mVariable.Key() != Oxlume::BOUNDARY_NORMALS.Key() && mVariable.Key() != Oxlume::CONTACT_NORMALS.Key())
        kernel->ModelerPtr->CheckSolved(
            kernel->ModelerPtr->StatementName(("CalculateNodal(" + std::string(field->Keyword) + ")").c_str()),
            "the field is derived from the solution");
    kernel->ModelerPtr->CalculateNodalE3D(mVariable.Key());
}

template class CalculateNodalStatement<double>;
template class CalculateNodalStatement<Vector<double> >;
template class CalculateNodalStatement<Oxlume::Matrix<double> >;

void CreateSolutionStepStatement::Execute(Kernel* kernel)
{
    kernel->CreateSolutionStep();
}

void CreateTimeStepStatement::Execute(Kernel* kernel)
{
    kernel->CreateTimeStep();
}

// ---- expressions, assignments, blocks and loops ------------------------------------------------

namespace
{

bool IsTime(const Variable<double>& variable)
{
    return variable.Name() == "T";
}

} // namespace

double ReadGlobalVariable(Kernel* kernel, const Variable<double>& variable)
{
    if (IsTime(variable))
        return kernel->CurrentTime;
    return kernel->ModelPtr->GlobalVariables().GetValue(variable);
}

template <>
void AssigningVariableStatement<double>::Execute(Kernel* kernel)
{
    const double value = mExpression->GetValue(kernel);
    if (IsTime(mVariable))
        kernel->CurrentTime = value;
    kernel->ModelPtr->GlobalVariables().GetValue(mVariable) = value;
}

template <>
void AssigningNodalVariableStatement<double>::Execute(Kernel* kernel)
{
    const double value = mExpression->GetValue(kernel);
    if (IsTime(mVariable))
        kernel->CurrentTime = value;
    CheckNodeId(kernel, mId, "nodal assignment");
    boost::shared_ptr<Oxlume::Node> node = kernel->ModelPtr->GetNode(mId - 1);
    (*kernel->ModelPtr)(mVariable, *node) = value;
}

void BlockStatement::AddStatement(Statement* statement)
{
    boost::shared_ptr<Statement> owned(statement);
    mStatements.push_back(owned);
}

namespace
{

// Safe point before each statement of a block or a loop: a stop requested by a signal ends the run
// there, so that a long loop stops as promptly as a script.
void StopPointInside(Kernel* kernel)
{
    if (const int signal = Oxlume::StopSignal())
        throw Oxlume::StopRequest(signal, "inside the block or loop of the statement in " +
                                              std::string(kernel->StatementPlace()));
}

} // namespace

void BlockStatement::Execute(Kernel* kernel)
{
    for (std::size_t i = 0; i < mStatements.size(); ++i) {
        StopPointInside(kernel);
        mStatements[i]->Run(kernel);
    }
}

ForStatement::~ForStatement()
{
    delete mStart;
    delete mCondition;
    delete mStep;
    delete mBody;
}

void ForStatement::Execute(Kernel* kernel)
{
    for (mStart->Run(kernel); mCondition->Value(kernel); mStep->Run(kernel)) {
        StopPointInside(kernel);
        mBody->Run(kernel);
    }
}
