// Direct assembly into the global system, and the checks the generators make before it.

#include "modeler/modeler.h"

#include <sstream>

namespace Oxlume
{

boost::shared_ptr<Properties> Modeler::PropertiesOfId(unsigned propertyId, char const* operation)
{
    boost::shared_ptr<Properties> properties = model->GetProperties(static_cast<int>(propertyId));
    if (!properties)
    {
        std::ostringstream message;
        message << operation << ": property id " << propertyId << " has no property set";
        throw std::invalid_argument(message.str());
    }
    return properties;
}

void Modeler::CheckSystemOpen(char const* operation)
{
    if (systemReleased || systemMatrix.Rows().size() != static_cast<std::size_t>(freeEquationCount) ||
        rightHandSide.size() != static_cast<std::size_t>(freeEquationCount))
    {
        std::ostringstream message;
        message << operation
                << ": the linear system has been released by a solve; an element can be assembled only "
                   "after a new build start (\"ElementsGroup\") or the next frequency step";
        throw std::runtime_error(message.str());
    }
    if (dofSet.size() != numberedDofCount)
    {
        std::ostringstream message;
        message << operation << ": the equations of the nodes have not been numbered; a build start (\"ElementsGroup\") "
                   "must come after the last node and before the elements";
        throw std::runtime_error(message.str());
    }
}

// Adds the upper triangle of an element matrix: row and column free, column not below row, exact
// zeros skipped. Each row keeps its entries in the order of their first insertion; a scratch index
// from column to position replaces the linear search of the row.
void Modeler::AssembleMatrix(Vector<int> const& e, Matrix<std::complex<double> > const& k)
{
    int const freeCount = freeEquationCount;
    std::size_t const m = e.size();
    if (columnSlots.size() != static_cast<std::size_t>(freeCount))
        columnSlots.assign(static_cast<std::size_t>(freeCount), -1);
    CSRMatrix<std::complex<double> >::RowListType& rows = systemMatrix.Rows();
    for (std::size_t i = 0; i < m; ++i)
    {
        int const r = e[i];
        if (r < 0 || r >= freeCount)
            continue;
        CSRMatrix<std::complex<double> >::RowType& row = rows[static_cast<std::size_t>(r)];
        bool indexed = false;
        Vector<std::complex<double> > const& kRow = k[static_cast<unsigned>(i)];
        for (std::size_t j = 0; j < m; ++j)
        {
            int const c = e[j];
            if (c < r || c >= freeCount)
                continue;
            std::complex<double> const& v = kRow[j];
            if (v.real() == 0.0 && v.imag() == 0.0)
                continue;
            if (!indexed)
            {
                for (std::size_t p = 0; p < row.size(); ++p)
                    columnSlots[row[p].first] = static_cast<int>(p);
                indexed = true;
            }
            int& slot = columnSlots[static_cast<std::size_t>(c)];
            if (slot < 0)
            {
                // A full row grows by half an element's couplings rather than doubling: a row
                // ends with less than that unused, and the places it leaves behind while growing
                // have the sizes that other rows take next.
                if (row.size() == row.capacity())
                    row.reserve(row.size() + (m + 1) / 2);
                slot = static_cast<int>(row.size());
                row.push_back(CSRMatrix<std::complex<double> >::EntryType(static_cast<unsigned>(c), complexZero));
            }
            row[static_cast<std::size_t>(slot)].second += v;
            ++assembledContributions;
        }
        if (indexed)
            for (std::size_t p = 0; p < row.size(); ++p)
                columnSlots[row[p].first] = -1;
    }
}

void Modeler::AssembleRightHandSide(Vector<int> const& e, Vector<std::complex<double> > const& f)
{
    for (std::size_t i = 0; i < e.size() && i < f.size(); ++i)
        if (e[i] >= 0 && e[i] < freeEquationCount)
        {
            rightHandSide[static_cast<std::size_t>(e[i])] += f[i];
            ++assembledContributions;
        }
}

} // namespace Oxlume
