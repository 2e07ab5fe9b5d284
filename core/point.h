#ifndef OXLUME_POINT_H
#define OXLUME_POINT_H

#include <valarray>

namespace Oxlume {

// Three coordinates: element 0 is x, 1 is y, 2 is z.
template <class TDataType>
class Point : public std::valarray<TDataType> {
public:
    Point() : std::valarray<TDataType>(TDataType(), 3) {}
    Point(TDataType x, TDataType y, TDataType z) : std::valarray<TDataType>(3)
    {
        (*this)[0] = x;
        (*this)[1] = y;
        (*this)[2] = z;
    }
    Point(Point const&) = default;
    Point& operator=(Point const&) = default;
    virtual ~Point() {}
};

} // namespace Oxlume

#endif
