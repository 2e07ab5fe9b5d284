#ifndef OXLUME_VARIABLES_CONTAINER_H
#define OXLUME_VARIABLES_CONTAINER_H

#include <complex>
#include <map>
#include <vector>

#include "core/matrix.h"
#include "core/variables.h"
#include "core/vector.h"

namespace Oxlume {

// Values of one type by variable key. A lookup of a key that has no value inserts the type's
// default (0, 0.0, 0 + 0i, empty vector, 0 x 0 matrix) and returns it, so lookups never fail.
template <class TDataType>
class VariablesContainerBase {
public:
    typedef std::map<int, TDataType> MapType;

    VariablesContainerBase() {}
    VariablesContainerBase(VariablesContainerBase const&) = default;
    VariablesContainerBase& operator=(VariablesContainerBase const&) = default;
    virtual ~VariablesContainerBase() {}

    // The value stored under the variable's key; a default entry is created when there is none.
    TDataType& GetValue(Variable<TDataType> const& variable)
    {
        return mValues[static_cast<int>(variable.Key())];
    }

    // Whether a value is stored under the variable's key (never inserts).
    bool Has(Variable<TDataType> const& variable) const
    {
        return mValues.find(static_cast<int>(variable.Key())) != mValues.end();
    }

    MapType& GetMap() { return mValues; }
    MapType const& GetMap() const { return mValues; }

private:
    MapType mValues;
};

// One map per value type; the variable's value type selects the map, so equal keys under
// different types are unrelated entries.
//
//   container.GetValue(Oxlume::cEx) = std::complex<double>(1, 0);
//   double m = container.GetValue(Oxlume::MOD_E);   // 0.0 on first read, entry created
class VariablesContainer : public VariablesContainerBase<int>,
                           public VariablesContainerBase<double>,
                           public VariablesContainerBase<std::complex<double> >,
                           public VariablesContainerBase<std::vector<double> >,
                           public VariablesContainerBase<Vector<double> >,
                           public VariablesContainerBase<Matrix<double> > {
public:
    VariablesContainer() {}
    VariablesContainer(VariablesContainer const&) = default;
    VariablesContainer& operator=(VariablesContainer const&) = default;
    virtual ~VariablesContainer() {}

    template <class TDataType>
    TDataType& GetValue(Variable<TDataType> const& variable)
    {
        return VariablesContainerBase<TDataType>::GetValue(variable);
    }

    template <class TDataType>
    bool Has(Variable<TDataType> const& variable) const
    {
        return VariablesContainerBase<TDataType>::Has(variable);
    }

    // The map of one value type: container.GetMap<double>().
    template <class TDataType>
    typename VariablesContainerBase<TDataType>::MapType& GetMap()
    {
        return VariablesContainerBase<TDataType>::GetMap();
    }

    template <class TDataType>
    typename VariablesContainerBase<TDataType>::MapType const& GetMap() const
    {
        return VariablesContainerBase<TDataType>::GetMap();
    }
};

// The model's process information; nothing in the analysis reads or writes it.
class ProcessInfo : public VariablesContainer {
public:
    virtual ~ProcessInfo() {}
};

} // namespace Oxlume

#endif
