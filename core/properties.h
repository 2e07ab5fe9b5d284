#ifndef OXLUME_PROPERTIES_H
#define OXLUME_PROPERTIES_H

#include <complex>
#include <map>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/matrix.h"
#include "core/model.h"
#include "core/node.h"
#include "core/point.h"
#include "core/variables.h"
#include "core/vector.h"

namespace Oxlume {

// A value given at a point. The base gives the type's zero value.
template <class TDataType, class TResultType>
class GeometryFunction {
public:
    virtual ~GeometryFunction() {}
    virtual TResultType operator()(Point<double> const& /*point*/) { return TResultType(); }
    virtual TResultType getValue() { return TResultType(); }
};

// A value given at a point and a time. The base gives the type's zero value.
template <class TDataType>
class PropertyFunction : public GeometryFunction<TDataType, TDataType> {
public:
    using GeometryFunction<TDataType, TDataType>::operator();

    virtual ~PropertyFunction() {}
    virtual TDataType getValue() { return TDataType(); }
    virtual TDataType operator()(Point<double> const& /*point*/, double /*time*/) { return TDataType(); }
};

// A constant: the same value at every point and time.
template <class TDataType>
class ConstantProperty : public PropertyFunction<TDataType> {
public:
    using PropertyFunction<TDataType>::operator();

    explicit ConstantProperty(TDataType const& value) : mValue(value) {}
    virtual ~ConstantProperty() {}
    virtual TDataType getValue() { return mValue; }
    virtual TDataType operator()(Point<double> const& /*point*/, double /*time*/) { return mValue; }

private:
    TDataType mValue;
};

// Fallback of one typed map of a property set for keys without a function: the zero value.
template <class TDataType>
class PropertiesDefaultFunction {
public:
    virtual ~PropertiesDefaultFunction() {}
    virtual TDataType operator()(Variable<TDataType> const& /*variable*/, Node const& /*node*/, double /*time*/)
    {
        return TDataType();
    }
    virtual TDataType operator()(Variable<TDataType> const& /*variable*/, Node const& /*node*/)
    {
        return TDataType();
    }
    virtual TDataType operator()(Variable<TDataType> const& /*variable*/) { return TDataType(); }
};

// The model's fallback: with a node, the node's own value of the variable in the model's current
// solution step (inserted as zero when absent), or in the time step nearest to a given time;
// without a node, the zero value.
template <class TDataType>
class ModelProperties : public PropertiesDefaultFunction<TDataType> {
public:
    using PropertiesDefaultFunction<TDataType>::operator();

    explicit ModelProperties(Model& model) : mModel(model) {}
    virtual ~ModelProperties() {}

    virtual TDataType operator()(Variable<TDataType> const& variable, Node const& node, double time)
    {
        return mModel(variable, node, time);
    }
    virtual TDataType operator()(Variable<TDataType> const& variable, Node const& node)
    {
        return mModel(variable, node);
    }

private:
    Model& mModel;
};

// The typed part of a property set: a function per variable key and a default function.
template <class TDataType>
class PropertiesBase {
public:
    typedef std::map<int, boost::shared_ptr<PropertyFunction<TDataType> > > FunctionsMapType;

    explicit PropertiesBase(boost::shared_ptr<PropertiesDefaultFunction<TDataType> > const& defaultFunction)
        : mDefault(defaultFunction)
    {
    }
    virtual ~PropertiesBase()
    {
        mDefault.reset();
        mFunctions.clear();
    }

    FunctionsMapType& GetFunctions() { return mFunctions; }
    FunctionsMapType const& GetFunctions() const { return mFunctions; }
    boost::shared_ptr<PropertiesDefaultFunction<TDataType> > const& GetDefaultFunction() const { return mDefault; }

private:
    FunctionsMapType mFunctions;
    boost::shared_ptr<PropertiesDefaultFunction<TDataType> > mDefault;
};

class Properties;

// Told of every lookup of a property value while it is the watch: the properties looked up, the
// variable's key and the stored function read (empty when the lookup fell back to the default).
// The modeler watches what the elements of a build take, to hold the values they were built with.
class PropertiesLookupWatch {
public:
    virtual ~PropertiesLookupWatch() {}
    virtual void Looked(Properties const& properties, int key, boost::shared_ptr<void> const& function) = 0;
};

// The watch of property lookups (none: null).
inline PropertiesLookupWatch*& PropertiesWatch()
{
    static PropertiesLookupWatch* watch = nullptr;
    return watch;
}

template <class T>
struct PropertiesIdentity {
    typedef T type;
};

// The material and boundary data of one property id. Lookups never fail:
//   double eps = (*properties)(Oxlume::REAL_ELECTRIC_PERMITTIVITY);   // 0.0 when not stored
//   std::complex<double> ex = (*properties)(Oxlume::cEx, *node);      // the node's value
class Properties : public PropertiesBase<double>,
                   public PropertiesBase<Matrix<double> >,
                   public PropertiesBase<std::complex<double> >,
                   public PropertiesBase<std::vector<double> >,
                   public PropertiesBase<Vector<double> > {
public:
    template <class TModelType>
    explicit Properties(TModelType& model)
        : PropertiesBase<double>(MakeDefault<double>(model)),
          PropertiesBase<Matrix<double> >(MakeDefault<Matrix<double> >(model)),
          PropertiesBase<std::complex<double> >(MakeDefault<std::complex<double> >(model)),
          PropertiesBase<std::vector<double> >(MakeDefault<std::vector<double> >(model)),
          PropertiesBase<Vector<double> >(MakeDefault<Vector<double> >(model))
    {
    }
    virtual ~Properties() {}

    Properties(Properties const&) = delete;
    Properties& operator=(Properties const&) = delete;

    // Lookup without a node: the stored function's value, else the default (the zero value).
    // The map is never changed by a lookup.
    template <class TDataType>
    TDataType operator()(Variable<TDataType> const& variable) const
    {
        typedef PropertiesBase<TDataType> BaseType;
        typename BaseType::FunctionsMapType const& functions = BaseType::GetFunctions();
        typename BaseType::FunctionsMapType::const_iterator found = functions.find(static_cast<int>(variable.Key()));
        Watched(variable, found, functions.end());
        if (found != functions.end())
            return found->second->getValue();
        return (*BaseType::GetDefaultFunction())(variable);
    }

    // Lookup with a node: the stored function at the node and time 0.0, else the default (the
    // node's value in the model's current solution step).
    template <class TDataType>
    TDataType operator()(Variable<TDataType> const& variable, Node const& node) const
    {
        typedef PropertiesBase<TDataType> BaseType;
        typename BaseType::FunctionsMapType const& functions = BaseType::GetFunctions();
        typename BaseType::FunctionsMapType::const_iterator found = functions.find(static_cast<int>(variable.Key()));
        Watched(variable, found, functions.end());
        if (found != functions.end())
            return (*found->second)(static_cast<Point<double> const&>(node), 0.0);
        return (*BaseType::GetDefaultFunction())(variable, node);
    }

    // Stores the function under the variable's key, replacing (and releasing) any earlier one.
    template <class TDataType>
    void SetFunction(Variable<TDataType> const& variable,
                     typename PropertiesIdentity<boost::shared_ptr<PropertyFunction<TDataType> > >::type const& function)
    {
        PropertiesBase<TDataType>::GetFunctions()[static_cast<int>(variable.Key())] = function;
    }

private:
    template <class TDataType, class TIterator>
    void Watched(Variable<TDataType> const& variable, TIterator found, TIterator end) const
    {
        if (PropertiesWatch())
            PropertiesWatch()->Looked(*this, static_cast<int>(variable.Key()),
                                      found != end ? boost::shared_ptr<void>(found->second) : boost::shared_ptr<void>());
    }

    template <class TDataType, class TModelType>
    static boost::shared_ptr<PropertiesDefaultFunction<TDataType> > MakeDefault(TModelType& model)
    {
        return boost::shared_ptr<PropertiesDefaultFunction<TDataType> >(new ModelProperties<TDataType>(model));
    }
};

} // namespace Oxlume

#endif
