/*
 * Exercises VariablesContainer, which keeps a separate map for each value type from variable key
 * to value. GetValue returns a reference to the entry, creating it with the type's default value
 * on first access, so Has turns true for any variable that has merely been read.
 */
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "core/variables_container.h"

using namespace Oxlume;
typedef std::complex<double> Complex;

TEST(VariablesContainer, FreshContainerAnswersDefaultsAndRecordsAccess)
{
    VariablesContainer c;
    EXPECT_EQ(0, c.GetValue(Variable<int>("i", 10)));
    EXPECT_EQ(0.0, c.GetValue(MOD_E));
    EXPECT_EQ(Complex(0, 0), c.GetValue(cEz));
    EXPECT_TRUE(c.GetValue(Variable<std::vector<double> >("v", 11)).empty());
    EXPECT_TRUE(c.GetValue(REAL_J).empty());
    Matrix<double>& m = c.GetValue(Variable<Matrix<double> >("m", 12));
    EXPECT_EQ(0u, m.RowCount());
    EXPECT_EQ(0u, m.ColumnCount());

    EXPECT_TRUE(c.Has(MOD_E));
    EXPECT_TRUE(c.Has(cEz));
    EXPECT_TRUE(c.Has(REAL_J));
    EXPECT_FALSE(c.Has(MOD_H));
    // Of the variables touched, only MOD_E has value type double, so the double map holds just its
    // entry, keyed by MOD_E's key as an int.
    EXPECT_EQ(1u, c.GetMap<double>().size());
    EXPECT_EQ(static_cast<int>(MOD_E.Key()), c.GetMap<double>().begin()->first);
}

TEST(VariablesContainer, TypedMapsAreIndependent)
{
    VariablesContainer c;
    c.GetValue(cEx) = Complex(1, 1);
    Variable<double> sameKeyAsDouble("other", cEx.Key());
    EXPECT_EQ(0.0, c.GetValue(sameKeyAsDouble));
    EXPECT_EQ(Complex(1, 1), c.GetValue(cEx));
}

TEST(VariablesContainer, VariablesWithEqualKeysReachTheSameEntry)
{
    VariablesContainer c;
    Variable<double> copy(JOULE_HEATING);
    // The name plays no part in lookup: 6000 is JOULE_HEATING's key, so this variable reaches the
    // same entry.
    Variable<double> rebuilt("anything", 6000);
    c.GetValue(JOULE_HEATING) = 4.25;
    EXPECT_EQ(4.25, c.GetValue(copy));
    EXPECT_EQ(4.25, c.GetValue(rebuilt));
}

TEST(VariablesContainer, CopiesAreDeepAndIndependent)
{
    VariablesContainer a;
    a.GetValue(MOD_E) = 1.0;
    a.GetValue(REAL_H) = Vector<double>(3, 2.0);
    Matrix<double> m(2, 2);
    m(1, 1) = 5.0;
    Variable<Matrix<double> > mv("m", 12);
    a.GetValue(mv) = m;

    VariablesContainer b(a);
    b.GetValue(MOD_E) = 9.0;
    b.GetValue(REAL_H)[0] = -1.0;
    b.GetValue(mv)(1, 1) = -5.0;
    a.GetValue(cEy) = Complex(0, 3);

    EXPECT_EQ(1.0, a.GetValue(MOD_E));
    EXPECT_EQ(2.0, a.GetValue(REAL_H)[0]);
    EXPECT_EQ(5.0, a.GetValue(mv)(1, 1));
    EXPECT_EQ(9.0, b.GetValue(MOD_E));
    EXPECT_EQ(-1.0, b.GetValue(REAL_H)[0]);
    // b was copied before a gained cEy, so that later entry does not show in b.
    EXPECT_FALSE(b.Has(cEy));
}

TEST(VariablesContainer, ProcessInfoIsAContainer)
{
    ProcessInfo info;
    VariablesContainer& base = info;
    base.GetValue(TIME) = 1.5;
    EXPECT_EQ(1.5, info.GetValue(TIME));
}
