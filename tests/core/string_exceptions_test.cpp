/*
 * Checks Oxlume::String, a string value that pieces are streamed onto, and the exception helpers
 * that grow a message. Exception puts 'in <location> <text>' above a 'with subject' line holding
 * the cause, and AddMoreExceptionInfo appends a 'while executing' line. RethrowWithMoreInfo, used
 * inside a catch handler, raises the caught error again with that line added.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "core/exceptions.h"
#include "core/oxlume_string.h"

using Oxlume::String;

TEST(String, AppendsPiecesWithoutSeparator)
{
    String s("Element ");
    s << 7 << " not founded";
    EXPECT_EQ(std::string("Element 7 not founded"), s);

    String n;
    n << -12;
    EXPECT_EQ("-12", n);

    String other("abc");
    String t("x");
    t << other << 2.5;
    EXPECT_EQ("xabc2.5", t);
}

TEST(String, EmptyLiteralAndNullPointerAppendNothing)
{
    String s("keep");
    s << "";
    char const* null = nullptr;
    s << null;
    EXPECT_EQ("keep", s);
}

TEST(String, EachAppendStartsFromFreshFormatting)
{
    String s;
    // Each piece is formatted from stream defaults with six significant digits, so 0.1234567891
    // gives 0.123457 and 100000000.0 gives 1e+08.
    s << 0.1234567891 << "|" << 100000000.0;
    EXPECT_EQ("0.123457|1e+08", s);
}

TEST(String, ValueSemanticsAndStandardComparison)
{
    String a("abc");
    String b(a);
    b << "d";
    EXPECT_EQ("abc", a);
    EXPECT_EQ("abcd", b);
    EXPECT_TRUE(a < b);
    EXPECT_EQ(3u, a.length());
    EXPECT_STREQ("abc", a.c_str());
}

TEST(ExceptionHelpers, ExceptionComposesLocationAndCause)
{
    // The location type is spelled out as char[1], the type of the empty literal; an empty
    // location leaves two spaces after 'in'.
    std::runtime_error e = Oxlume::Exception<std::runtime_error, char[1]>(
        String("Reading Input file"), std::runtime_error("Pars error"), "");
    EXPECT_EQ(std::string("in  Reading Input file\nwith subject    :  Pars error"), e.what());

    std::invalid_argument i = Oxlume::Exception(String("here"), std::invalid_argument("bad"), 42);
    EXPECT_EQ(std::string("in 42 here\nwith subject    :  bad"), i.what());
}

TEST(ExceptionHelpers, AddMoreExceptionInfoAppendsExecutingLine)
{
    std::out_of_range e = Oxlume::AddMoreExceptionInfo(String("Model::GetElement(int ElementId)"),
                                                       std::out_of_range("X"), "");
    EXPECT_EQ(std::string("X\nwhile executing :  Model::GetElement(int ElementId)"), e.what());
}

namespace {

struct CustomRuntimeError : std::runtime_error {
    CustomRuntimeError() : std::runtime_error("custom") {}
};

// Throws a copy of `thrown` and calls RethrowWithMoreInfo from inside catch(...), where the
// exception is still in flight.
template <class TThrow>
void ThrowThroughPattern(TThrow const& thrown, char const* location)
{
    try {
        throw thrown;
    } catch (...) {
        Oxlume::RethrowWithMoreInfo(location);
    }
}

// typeid on the caught reference gives the dynamic class, so the check passes only for exactly
// TExpected, not for a subclass of it.
template <class TExpected, class TThrow>
std::string ExpectRaisedAs(TThrow const& thrown)
{
    try {
        ThrowThroughPattern(thrown, "Op()");
    } catch (std::exception const& e) {
        EXPECT_EQ(typeid(TExpected), typeid(e)) << "raised as " << typeid(e).name();
        return e.what();
    }
    // Reached only when nothing was raised; the empty result then fails the caller's comparison as
    // well.
    ADD_FAILURE() << "nothing raised";
    return "";
}

} // namespace

TEST(ExceptionHelpers, RethrowPatternKeepsMostSpecificStandardClass)
{
    EXPECT_EQ("a\nwhile executing :  Op()", ExpectRaisedAs<std::overflow_error>(std::overflow_error("a")));
    EXPECT_EQ("a\nwhile executing :  Op()", ExpectRaisedAs<std::underflow_error>(std::underflow_error("a")));
    EXPECT_EQ("a\nwhile executing :  Op()", ExpectRaisedAs<std::range_error>(std::range_error("a")));
    EXPECT_EQ("a\nwhile executing :  Op()", ExpectRaisedAs<std::out_of_range>(std::out_of_range("a")));
    EXPECT_EQ("a\nwhile executing :  Op()", ExpectRaisedAs<std::length_error>(std::length_error("a")));
    EXPECT_EQ("a\nwhile executing :  Op()", ExpectRaisedAs<std::invalid_argument>(std::invalid_argument("a")));
    EXPECT_EQ("a\nwhile executing :  Op()", ExpectRaisedAs<std::domain_error>(std::domain_error("a")));
    EXPECT_EQ("a\nwhile executing :  Op()", ExpectRaisedAs<std::logic_error>(std::logic_error("a")));
    EXPECT_EQ("a\nwhile executing :  Op()", ExpectRaisedAs<std::runtime_error>(std::runtime_error("a")));
    // A class derived from std::runtime_error comes back as plain std::runtime_error, keeping its
    // message.
    EXPECT_EQ("custom\nwhile executing :  Op()", ExpectRaisedAs<std::runtime_error>(CustomRuntimeError()));
}

TEST(ExceptionHelpers, RethrowPatternWrapsOtherErrors)
{
    std::string text = ExpectRaisedAs<std::runtime_error>(std::bad_alloc());
    // bad_alloc's message is implementation-defined, so the expectation is built from it; such
    // errors and a thrown int come back as std::runtime_error in the 'in ... with subject' form.
    EXPECT_EQ(std::string("in  Op()\nwith subject    :  ") + std::bad_alloc().what(), text);
    EXPECT_EQ("in  Op()\nwith subject    :  Unknown error", ExpectRaisedAs<std::runtime_error>(17));
}

TEST(ExceptionHelpers, NestedRethrowsAddOneLineEachInnermostFirst)
{
    try {
        try {
            ThrowThroughPattern(std::invalid_argument("cause"), "Inner()");
        } catch (...) {
            Oxlume::RethrowWithMoreInfo("Outer()");
        }
        FAIL();
    } catch (std::invalid_argument const& e) {
        EXPECT_STREQ("cause\nwhile executing :  Inner()\nwhile executing :  Outer()", e.what());
    }
}
