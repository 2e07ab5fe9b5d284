#ifndef OXLUME_OUTPUT_H
#define OXLUME_OUTPUT_H

#include "core/matrix.h"
#include "core/oxlume_string.h"
#include "core/variables.h"
#include "core/vector.h"

namespace Oxlume {

// The interface through which the analysis writes its results: the nodal values of one variable at
// a time, and the linearised result mesh. Every operation does nothing here; an implementation
// overrides those that it supports.
class Output {
public:
    Output() {}
    virtual ~Output() {}

    // Nodal values of one variable for every node of the model.
    virtual void Print(const Variable<double>&) {}
    virtual void Print(const Variable<Vector<double> >&) {}
    virtual void Print(const Variable<Matrix<double> >&) {}

    virtual void PrintOnGaussPoints(const Variable<Vector<double> >&, const String& /*gauss_points_name*/) {}
    virtual void PrintOnGaussPoints(const Variable<Matrix<double> >&, const String& /*gauss_points_name*/) {}
    virtual void PrintOnGaussPoints(const Variable<double>&, const String& /*gauss_points_name*/) {}

    virtual void PrintMesh() {}

    // The result mesh: PrintMeshNodes starts it and writes every node; then any number of
    // PrintHOElement calls (id, then four corner node ids and the material id); CloseHOMeshFile
    // ends it.
    virtual void PrintHOElement(int /*id*/, int* /*connectivity*/) {}
    virtual void PrintMeshNodes(int /*order*/) {}
    virtual void CloseHOMeshFile() {}
    // Whether a result mesh is open (between PrintMeshNodes and CloseHOMeshFile).
    virtual bool ResultMeshOpen() const { return false; }

    // Completes the results at the end of a run and reports a failure to do so by an exception.
    // Without this call the destructor completes them, but can only ignore a failure.
    virtual void Close() {}
    // Whether the results hold completely what was written: false once a record could not be
    // written, or the results could not be completed at their close.
    virtual bool Complete() const { return true; }

private:
    Output(Output const&);
    Output& operator=(Output const&);
};

} // namespace Oxlume

#endif
