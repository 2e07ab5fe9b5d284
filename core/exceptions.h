#ifndef OXLUME_EXCEPTIONS_H
#define OXLUME_EXCEPTIONS_H

#include <exception>
#include <new>
#include <stdexcept>

#include "core/oxlume_string.h"

namespace Oxlume {

// Builds a first error of class TExceptionType out of a cause, saying where it happened:
//   "in " + extra + " " + location + "\nwith subject    :  " + cause
// The extra value is anything String can append (usually the empty literal "").
template <class TExceptionType, class TDataType>
TExceptionType Exception(String const& location, TExceptionType const& error, TDataType const& extra)
{
    String text;
    text << "in " << extra << " " << location << "\nwith subject    :  " << error.what();
    return TExceptionType(text);
}

// Builds a caught error of class TExceptionType over again with one more line naming the
// operation that was executing:
//   cause + "\nwhile executing : " + extra + " " + location
template <class TExceptionType, class TDataType>
TExceptionType AddMoreExceptionInfo(String const& location, TExceptionType const& error,
                                    TDataType const& extra)
{
    String text;
    text << error.what() << "\nwhile executing : " << extra << " " << location;
    return TExceptionType(text);
}

// Rethrow pattern: call from inside a `catch (...)` handler. Re-raises the error being handled
// with the location added, as the most specific of the standard classes it belongs to; any other
// std::exception becomes a std::runtime_error carrying its text, anything else a
// std::runtime_error saying "Unknown error".
//
//   try { ... } catch (...) { RethrowWithMoreInfo("Model::GetElement(int ElementId)"); }
[[noreturn]] inline void RethrowWithMoreInfo(String const& location)
{
    try {
        throw;
    } catch (std::overflow_error const& e) {
        throw AddMoreExceptionInfo(location, e, "");
    } catch (std::underflow_error const& e) {
        throw AddMoreExceptionInfo(location, e, "");
    } catch (std::range_error const& e) {
        throw AddMoreExceptionInfo(location, e, "");
    } catch (std::out_of_range const& e) {
        throw AddMoreExceptionInfo(location, e, "");
    } catch (std::length_error const& e) {
        throw AddMoreExceptionInfo(location, e, "");
    } catch (std::invalid_argument const& e) {
        throw AddMoreExceptionInfo(location, e, "");
    } catch (std::domain_error const& e) {
        throw AddMoreExceptionInfo(location, e, "");
    } catch (std::logic_error const& e) {
        throw AddMoreExceptionInfo(location, e, "");
    } catch (std::runtime_error const& e) {
        throw AddMoreExceptionInfo(location, e, "");
    } catch (std::exception const& e) {
        throw Exception(location, std::runtime_error(e.what()), "");
    } catch (...) {
        throw Exception(location, std::runtime_error("Unknown error"), "");
    }
}

} // namespace Oxlume

#endif
