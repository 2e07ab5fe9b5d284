#ifndef OXLUME_VYX_OUTPUT_H
#define OXLUME_VYX_OUTPUT_H

#include <fstream>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "core/model.h"
#include "core/stop_request.h"
#include "core/oxlume_string.h"
#include "output/output.h"

namespace Oxlume {

// Writes the results of a run into the post-processing results file, the case name followed by
// ".kempet.res", in the compressed binary flavour of the post-file library. The file is opened by
// the constructor and stays open until Close or the destructor; every record goes through the
// library's Vyx_ functions.
//
// The library holds one results file per process, so one VyxOutput at a time may have a file open.
class VyxOutput : public Output {
public:
    // Opens CASE.kempet.res. Raises std::runtime_error "error opening results file:/NAME/" when it
    // can't be created, and StopRequest when a stop request interrupted the open.
    VyxOutput(boost::shared_ptr<Model> pModel, String case_name);
    // Opens no file.
    explicit VyxOutput(boost::shared_ptr<Model> pModel);
    ~VyxOutput() override;

    // Opens the results file of that name (closing a file this object still has open).
    void SetFileName(String file_name);

    // One nodal result of the variable for all nodes, under each node's Id, at the model's time.
    void Print(const Variable<double>& rVariable) override;
    // Vectors: their first three components, missing ones as 0.0.
    void Print(const Variable<Vector<double> >& rVariable) override;
    // Matrices: the first row, by its column count: 3 a 2D matrix, 6 a 3D matrix, 4 a plane
    // deformation matrix; any other count writes nothing for that node.
    void Print(const Variable<Matrix<double> >& rVariable) override;

    // The result mesh. The library allows one mesh at a time and elements only inside it, so
    // PrintMeshNodes while a mesh is open, and PrintHOElement or CloseHOMeshFile while none is,
    // raise std::runtime_error and write nothing. A Print while the mesh is open is refused the
    // same way: its values would land inside the mesh's element block.
    void PrintHOElement(int id, int* connectivity) override;
    void PrintMeshNodes(int order) override;
    void CloseHOMeshFile() override;
    bool ResultMeshOpen() const override { return mMeshOpen; }

    // Closes the results file; raises std::runtime_error naming the file when the file could not
    // be written or closed completely. Later calls do nothing. A result mesh still open (a stage
    // that failed half-way) is ended first, without its console line, so that the file stays
    // readable.
    //
    // Once a stop is requested, a write that would wait (a named pipe whose reader does not read)
    // fails at once, and a failure to write or close raises StopRequest "while writing the results
    // file "NAME"" instead.
    void Close() override;
    bool Complete() const override { return mComplete; }

    // The results file's name; empty when none was set.
    String const& FileName() const { return mFileName; }
    bool IsOpen() const { return mIsOpen; }

private:
    void RequireOpen() const;
    void RequireNoMesh(String const& what) const;
    // Ends an open result mesh; returns non-zero when a record could not be written.
    int EndMesh();
    void ThrowWriteError();
    // Records that the file is not complete, and raises StopRequest when a stop was requested.
    void FailForStop();
    void BeginPrint(const char* type_word, String const& name, double& step);
    template <class TWriteNode>
    void PrintResult(String const& name, int result_type, TWriteNode write_node);

    boost::shared_ptr<Model> mpModel;
    bool mFileNameSet;
    std::ofstream mOutputFile; // never opened: every record goes through the library
    String mGaussPointsName;   // left empty
    String mCaseName;
    String mFileName;
    bool mIsOpen;
    bool mMeshOpen;
    bool mComplete = true;
    // Lives from the open of the file to its close.
    std::unique_ptr<StopEndsWaitsOn> mStopEndsWaits;
};

} // namespace Oxlume

#endif
