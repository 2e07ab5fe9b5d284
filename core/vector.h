#ifndef OXLUME_VECTOR_H
#define OXLUME_VECTOR_H

#include <vector>

namespace Oxlume {

// A standard vector with a virtual destructor and value semantics. Accepted wherever a
// std::vector<T> is expected.
template <class T>
class Vector : public std::vector<T> {
public:
    using std::vector<T>::vector;
    Vector() {}
    Vector(std::vector<T> const& other) : std::vector<T>(other) {}
    Vector(std::vector<T>&& other) noexcept : std::vector<T>(std::move(other)) {}
    Vector(Vector const& other) : std::vector<T>(other) {}
    Vector(Vector&& other) noexcept : std::vector<T>(std::move(other)) {}
    virtual ~Vector() {}

    Vector& operator=(Vector const& other) { std::vector<T>::operator=(other); return *this; }
    Vector& operator=(Vector&& other) noexcept { std::vector<T>::operator=(std::move(other)); return *this; }
    Vector& operator=(std::vector<T> const& other) { std::vector<T>::operator=(other); return *this; }
};

} // namespace Oxlume

#endif
