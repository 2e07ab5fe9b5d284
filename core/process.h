#ifndef OXLUME_PROCESS_H
#define OXLUME_PROCESS_H

#include <vector>

#include <boost/shared_ptr.hpp>

namespace Oxlume {

// A node of a tree of processes. The base process does nothing when executed; it only keeps
// its children in order of addition.
class Process {
public:
    typedef std::vector<boost::shared_ptr<Process> > ProcessesArrayType;

    Process() {}
    virtual ~Process() {}

    virtual void Execute() {}
    virtual void AddProcess(boost::shared_ptr<Process> process) { mProcesses.push_back(process); }

    ProcessesArrayType& GetProcesses() { return mProcesses; }
    ProcessesArrayType const& GetProcesses() const { return mProcesses; }

private:
    ProcessesArrayType mProcesses;
};

} // namespace Oxlume

#endif
