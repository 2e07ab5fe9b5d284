#ifndef OXLUME_DOF_H
#define OXLUME_DOF_H

#include <set>

#include <boost/shared_ptr.hpp>

namespace Oxlume {

// One degree of freedom: the node that owns it (by index), its variable (by key), whether it is
// fixed, and its equation number once the degrees of freedom have been numbered.
class Dof {
public:
    Dof(unsigned int nodeIndex, unsigned short variableKey)
        : mFixed(false), mEquationId(0), mNodeIndex(nodeIndex), mVariableKey(variableKey)
    {
    }
    virtual ~Dof() {}

    unsigned short GetVariableKey() const { return mVariableKey; }
    bool IsFixed() const { return mFixed; }
    unsigned int EquationId() const { return mEquationId; }
    void SetEquationId(unsigned int equationId) { mEquationId = equationId; }
    void FixDof() { mFixed = true; }
    void FreeDof() { mFixed = false; }
    unsigned int NodeIndex() const { return mNodeIndex; }

private:
    bool mFixed;
    unsigned int mEquationId;
    unsigned int mNodeIndex;
    unsigned short mVariableKey;
};

// Orders degrees of freedom by node index, then by variable key. Within a node this gives
// cEz, cEx, cEy: the equation order of the system.
struct ComparePDof {
    bool operator()(boost::shared_ptr<Dof> const& a, boost::shared_ptr<Dof> const& b) const
    {
        if (a->NodeIndex() != b->NodeIndex())
            return a->NodeIndex() < b->NodeIndex();
        return a->GetVariableKey() < b->GetVariableKey();
    }
};

// The degree-of-freedom set; its order is the equation order of the whole system.
typedef std::set<boost::shared_ptr<Dof>, ComparePDof> DofsContainerType;

} // namespace Oxlume

#endif
