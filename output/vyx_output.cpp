#include "output/vyx_output.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>

#include "core/stop_request.h"
#include "output/external_libraries/vyxpost/source/vyxpost.h"
#include "output/external_libraries/vyxpost/source/vyxpostInt.h"

namespace Oxlume {

namespace {

// The object whose results file is open: the post-file library holds one per process.
const VyxOutput* gOpenResultsOwner = nullptr;

const char* const kAnalysisName = "TIRVO";

// The results file stores every value as a 32-bit float: a value that is not a finite number, or
// one beyond the largest float, would be stored as infinite. `node_values(node, values, names)`
// gives the values one node writes (a vector's modulus included, which the file stores too) and
// their names, and returns their count; `what` names the record in the message ("Print(rE)").
// A logarithm of a modulus may be minus infinity: the logarithm of a field that is exactly zero at
// a node, which the file stores as such.
template <class TNodeValues>
void RequireStorableValues(Model& model, std::string const& what, TNodeValues node_values, bool logarithm = false)
{
    Model::NodesArrayType& nodes = model.GetNodesArray();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        double values[6];
        const char* names[6];
        const int count = node_values(*nodes[i], values, names);
        for (int k = 0; k < count; ++k) {
            const bool finite = std::isfinite(values[k]);
            if (finite && std::fabs(values[k]) <= std::numeric_limits<float>::max())
                continue;
            if (logarithm && values[k] == -std::numeric_limits<double>::infinity())
                continue;
            std::ostringstream message;
            message << what << ": at node " << nodes[i]->Id << " the " << names[k] << " is "
                    << values[k];
            if (finite)
                message << ", which does not fit the results file's 32-bit floats (largest "
                        << std::numeric_limits<float>::max() << ")";
            else
                message << ", not a finite number";
            throw std::runtime_error(message.str());
        }
    }
}

std::string PrintWhat(String const& name)
{
    return "Print(" + std::string(name) + ")";
}

} // namespace

VyxOutput::VyxOutput(boost::shared_ptr<Model> pModel, String case_name)
    : mpModel(pModel), mFileNameSet(false), mCaseName(case_name), mIsOpen(false), mMeshOpen(false)
{
    String file_name(case_name);
    file_name << ".kempet.res";
    SetFileName(file_name);
}

VyxOutput::VyxOutput(boost::shared_ptr<Model> pModel)
    : mpModel(pModel), mFileNameSet(false), mIsOpen(false), mMeshOpen(false)
{
}

VyxOutput::~VyxOutput()
{
    if (mIsOpen) {
        // An exception can't leave a destructor: a failed close is reported on standard error.
        // Close reports it as an error.
        const int mesh_failed = EndMesh();
        mIsOpen = false;
        gOpenResultsOwner = nullptr;
        const int close_failed = Vyx_ClosePostResultFile();
        mStopEndsWaits.reset();
        if (close_failed != 0 || mesh_failed)
            std::cerr << "error closing results file:" << "/" << mFileName << "/" << std::endl;
    }
}

void VyxOutput::SetFileName(String file_name)
{
    mFileNameSet = true;
    if (mIsOpen)
        Close();
    mFileName = file_name;
    String message;
    message << "error opening results file:" << "/" << file_name << "/";
    if (gOpenResultsOwner != nullptr)
        throw std::runtime_error(message + " (another results file is still open)");
    // Opened by descriptor so that a stop request ends an open that waits (a named pipe that no one
    // reads in the file's place), or keeps it from starting.
    const int descriptor = OpenUnlessStopped(file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    // A stop ends the writes of the library that wait on the file.
    if (descriptor >= 0)
        mStopEndsWaits.reset(new StopEndsWaitsOn(descriptor));
    if (descriptor < 0 || Vyx_OpenPostResultDescriptor(descriptor, Vyx_PostBinary) != 0) {
        // The library has closed the descriptor.
        mStopEndsWaits.reset();
        // An open that a stop request interrupted or kept from starting is the stop, named by the
        // file as the run was given it.
        if (int const signal = StopSignal())
            throw StopRequest(signal, "while opening the results file \"" + std::string(file_name) + "\"");
        throw std::runtime_error(message);
    }
    mIsOpen = true;
    mComplete = true;
    gOpenResultsOwner = this;
}

void VyxOutput::Close()
{
    if (!mIsOpen)
        return;
    const int mesh_failed = EndMesh();
    mIsOpen = false;
    gOpenResultsOwner = nullptr;
    const int close_failed = Vyx_ClosePostResultFile();
    mStopEndsWaits.reset();
    if (close_failed != 0 || mesh_failed) {
        FailForStop();
        String message;
        message << "error closing results file:" << "/" << mFileName << "/";
        throw std::runtime_error(message);
    }
}

void VyxOutput::RequireOpen() const
{
    if (!mIsOpen) {
        String message;
        message << "no results file open";
        if (!mFileName.empty())
            message << ":/" << mFileName << "/";
        throw std::runtime_error(message);
    }
}

void VyxOutput::RequireNoMesh(String const& what) const
{
    if (mMeshOpen) {
        String message;
        message << what << " can't be written while the result mesh is open";
        if (!mFileName.empty())
            message << " in /" << mFileName << "/";
        throw std::runtime_error(message);
    }
}

int VyxOutput::EndMesh()
{
    if (!mMeshOpen)
        return 0;
    mMeshOpen = false;
    int failed = Vyx_EndElements();
    failed |= Vyx_EndMesh();
    return failed;
}

void VyxOutput::FailForStop()
{
    mComplete = false;
    if (int const signal = StopSignal())
        throw StopRequest(signal, "while writing the results file \"" + std::string(mFileName) + "\"");
}

void VyxOutput::ThrowWriteError()
{
    FailForStop();
    String message;
    message << "error writing results file:" << "/" << mFileName << "/";
    throw std::runtime_error(message);
}

// The step value of a result and its console line: at time 0.0 "print TYPE NAME" and step 0.0; at
// the first time step (time equal to its increment) "printing TYPE NAME(t)..." and the time;
// later, the time alone.
void VyxOutput::BeginPrint(const char* type_word, String const& name, double& step)
{
    const double time = mpModel->Time();
    const double increment = mpModel->TimeIncrement();
    if (time == 0.0) {
        std::cout << "print " << type_word << " " << name << std::endl;
        step = 0.0;
    } else {
        step = time;
        if (time == increment)
            std::cout << "printing " << type_word << " " << name << "(t)..." << std::endl;
    }
}

// Writes one result on nodes: the header, one value per node through write_node(node), the end.
// A failed write still ends the result, so that the file can be closed, and is then reported.
template <class TWriteNode>
void VyxOutput::PrintResult(String const& name, int result_type, TWriteNode write_node)
{
    String what;
    what << "result " << name;
    RequireNoMesh(what);
    double step = 0.0;
    const char* type_word = result_type == Vyx_Scalar ? "double" : result_type == Vyx_Vector ? "vector" : "matrix";
    BeginPrint(type_word, name, step);
    RequireOpen();
    if (Vyx_BeginResult(name.c_str(), kAnalysisName, step, static_cast<Vyx_ResultType>(result_type), Vyx_OnNodes,
                        nullptr, nullptr, 0, nullptr) != 0) {
        if (VyxPostIsWritingValues())
            Vyx_EndResult();
        ThrowWriteError();
    }
    int failed = 0;
    try {
        Model::NodesArrayType& nodes = mpModel->GetNodesArray();
        for (std::size_t i = 0; i < nodes.size(); ++i)
            failed |= write_node(*nodes[i]);
    } catch (...) {
        Vyx_EndResult();
        throw;
    }
    failed |= Vyx_EndResult();
    failed |= Vyx_FlushPostFile();
    if (failed)
        ThrowWriteError();
}

void VyxOutput::Print(const Variable<double>& rVariable)
{
    Model& model = *mpModel;
    bool const logarithm = rVariable.Key() == LOG_MOD_E.Key() || rVariable.Key() == LOG_MOD_H.Key();
    RequireStorableValues(
        model, PrintWhat(rVariable.Name()),
        [&](Node& node, double* values, const char** names) {
            values[0] = model(rVariable, node);
            names[0] = "value";
            return 1;
        },
        logarithm);
    PrintResult(rVariable.Name(), Vyx_Scalar, [&](Node& node) {
        return Vyx_WriteScalar(node.Id, model(rVariable, node)) != 0;
    });
}

void VyxOutput::Print(const Variable<Vector<double> >& rVariable)
{
    Model& model = *mpModel;
    RequireStorableValues(model, PrintWhat(rVariable.Name()), [&](Node& node, double* values, const char** names) {
        const Vector<double>& value = model(rVariable, node);
        static const char* const components[4] = {"x component", "y component", "z component",
                                                        "modulus"};
        for (std::size_t k = 0; k < 3; ++k) {
            values[k] = k < value.size() ? value[k] : 0.0;
            names[k] = components[k];
        }
        values[3] = std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
        names[3] = components[3];
        return 4;
    });
    PrintResult(rVariable.Name(), Vyx_Vector, [&](Node& node) {
        const Vector<double>& value = model(rVariable, node);
        const double x = value.size() > 0 ? value[0] : 0.0;
        const double y = value.size() > 1 ? value[1] : 0.0;
        const double z = value.size() > 2 ? value[2] : 0.0;
        return Vyx_WriteVector(node.Id, x, y, z) != 0;
    });
}

void VyxOutput::Print(const Variable<Matrix<double> >& rVariable)
{
    Model& model = *mpModel;
    RequireStorableValues(model, PrintWhat(rVariable.Name()), [&](Node& node, double* values, const char** names) {
        const Matrix<double>& m = model(rVariable, node);
        if (m.Rows().empty() || m.RowCount() == 0)
            return 0;
        const Vector<double>& row = m.Rows()[0];
        const std::size_t columns = m.ColumnCount();
        if ((columns != 3 && columns != 4 && columns != 6) || row.size() < columns)
            return 0;
        static const char* const entries[6] = {"entry 1", "entry 2", "entry 3",
                                                     "entry 4", "entry 5", "entry 6"};
        for (std::size_t k = 0; k < columns; ++k) {
            values[k] = row[k];
            names[k] = entries[k];
        }
        return static_cast<int>(columns);
    });
    PrintResult(rVariable.Name(), Vyx_Matrix, [&](Node& node) {
        const Matrix<double>& m = model(rVariable, node);
        // Only the first row is written; a matrix without rows has nothing to write.
        if (m.Rows().empty() || m.RowCount() == 0)
            return false;
        const Vector<double>& row = m.Rows()[0];
        switch (m.ColumnCount()) {
        case 3:
            if (row.size() < 3) return false;
            return Vyx_Write2DMatrix(node.Id, row[0], row[1], row[2]) != 0;
        case 6:
            if (row.size() < 6) return false;
            return Vyx_Write3DMatrix(node.Id, row[0], row[1], row[2], row[3], row[4], row[5]) != 0;
        case 4:
            if (row.size() < 4) return false;
            return Vyx_WritePlainDefMatrix(node.Id, row[0], row[1], row[2], row[3]) != 0;
        default:
            return false;
        }
    });
}

void VyxOutput::PrintMeshNodes(int order)
{
    RequireNoMesh("a second result mesh");
    // The coordinates are 32-bit floats in the file too; the mesh is refused before any of it is
    // written.
    RequireStorableValues(*mpModel, "PrintHOMesh", [](Node& node, double* values, const char** names) {
        static const char* const coordinates[3] = {"x coordinate", "y coordinate", "z coordinate"};
        for (std::size_t k = 0; k < 3; ++k) {
            values[k] = node[k];
            names[k] = coordinates[k];
        }
        return 3;
    });
    std::cout << "Printing result mesh..." << std::endl;
    RequireOpen();
    int failed = Vyx_BeginMesh("HOMesh", Vyx_3D, Vyx_Tetrahedra, order == 2 ? 10 : 4);
    failed |= Vyx_BeginCoordinates();
    Model::NodesArrayType& nodes = mpModel->GetNodesArray();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node& node = *nodes[i];
        failed |= Vyx_WriteCoordinates(node.Id, node[0], node[1], node[2]);
    }
    failed |= Vyx_EndCoordinates();
    failed |= Vyx_BeginElements();
    // The element block is open even when a record failed: Close ends it.
    mMeshOpen = true;
    if (failed)
        ThrowWriteError();
}

void VyxOutput::PrintHOElement(int id, int* connectivity)
{
    RequireOpen();
    if (!mMeshOpen) {
        String message;
        message << "result mesh element " << id << " can't be written: no result mesh is open in /" << mFileName
                << "/";
        throw std::runtime_error(message);
    }
    if (Vyx_WriteElementMat(id, connectivity) != 0)
        ThrowWriteError();
}

void VyxOutput::CloseHOMeshFile()
{
    RequireOpen();
    if (!mMeshOpen) {
        String message;
        message << "the result mesh can't be closed: no result mesh is open in /" << mFileName << "/";
        throw std::runtime_error(message);
    }
    int failed = EndMesh();
    failed |= Vyx_FlushPostFile();
    if (failed)
        ThrowWriteError();
    std::cout << "Result mesh printed." << std::endl;
    std::cout << std::endl;
}

} // namespace Oxlume
