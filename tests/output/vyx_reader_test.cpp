// The test reader of binary results files refuses what it can't read instead of guessing.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "post_test_util.h"
#include "support/vyx_reader.h"

using post_test::Bytes;

// Node ids are keys, not positions: the coordinate of node 16 is looked up by that id, while
// elements are looked up by their index in the element list.
TEST(VyxReader, ReadsMeshesAndResultsAndRefusesDamagedContent)
{
    Bytes good;
    good.Header()
        .Str("MESH \"a b\" dimension 3 ElemType Triangle Nnode 3")
        .Str("Coordinates -1 Indexed").Int(16).Float(1).Float(2).Float(3).Str("End Coordinates")
        .Str("Elements -1 Indexed").Int(1).Int(16).Int(16).Int(16).Int(2).Str("End Elements")
        .Str("Result \"E\" \"TIRVO\" 1e-05 Vector OnNodes")
        .Str("ComponentNames \"x\" \"y\" \"z\" \"m\"")
        .Str("UnitName \"V/m\"")
        .Str("Values -1 Indexed").Int(16).Float(3).Float(4).Float(0).Float(5).Int(-1).Str("End Values");
    const vyx_reader::ResultsFile file = vyx_reader::ParseResults(good.str());
    ASSERT_EQ(1u, file.meshes.size());
    EXPECT_EQ("a b", file.meshes[0].name);
    EXPECT_EQ((std::array<float, 3>{ 1, 2, 3 }), file.meshes[0].coordinates.at(16));
    EXPECT_EQ(2, file.meshes[0].elements.at(0).material);
    ASSERT_EQ(1u, file.Find("E").size());
    EXPECT_EQ(1e-05, file.Find("E")[0]->step);
    EXPECT_EQ((std::vector<std::string>{ "x", "y", "z", "m" }), file.results[0].component_names);
    EXPECT_EQ("V/m", file.results[0].unit);
    EXPECT_EQ((std::vector<float>{ 3, 4, 0, 5 }), file.results[0].At(16));
    // Node 17 has no values, so At throws instead of returning an empty or default row.
    EXPECT_THROW(file.results[0].At(17), std::out_of_range);

    // Each string record is a four-byte length word, the text and one more byte, so "End Values"
    // takes 15 bytes; dropping the last 6 cuts into that record.
    const std::string truncated = good.str().substr(0, good.str().size() - 6);
    EXPECT_THROW(vyx_reader::ParseResults(truncated), std::runtime_error);
    // Content that starts with the writer's leading word but lacks the header that Header() adds
    // is refused.
    EXPECT_THROW(vyx_reader::ParseResults(Bytes().Int(2333).Str("Other").str()), std::runtime_error);
    // A result group record after a valid header is refused rather than skipped.
    EXPECT_THROW(vyx_reader::ParseResults(Bytes().Header().Str("ResultGroup \"TIRVO\" 0 OnNodes").str()),
                 std::runtime_error);
    EXPECT_THROW(vyx_reader::ReadGzFile("/nonexistent-directory/x.res"), std::runtime_error);
}
