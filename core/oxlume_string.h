#ifndef OXLUME_STRING_H
#define OXLUME_STRING_H

#include <sstream>
#include <string>
#include <type_traits>

namespace Oxlume {

// The framework's text type: a standard string with a stream-style append.
// `s << "Element " << 7 << " not founded"` writes every value after the current text, with
// the formatting of a fresh standard stream for each append (no state carries over).
class String : public std::string {
public:
    String() {}
    String(char const* text) : std::string(text ? text : "") {}
    String(std::string const& text) : std::string(text) {}
    String(String const& other) : std::string(other) {}
    String(String&& other) noexcept : std::string(std::move(other)) {}
    virtual ~String() {}

    String& operator=(String const& other) { std::string::operator=(other); return *this; }
    String& operator=(String&& other) noexcept { std::string::operator=(std::move(other)); return *this; }
    String& operator=(std::string const& other) { std::string::operator=(other); return *this; }
    String& operator=(char const* text) { std::string::operator=(text ? text : ""); return *this; }

    template <class TValueType>
    String& operator<<(TValueType const& value)
    {
        // A null character pointer appends nothing (a stream would only set its failure state).
        if constexpr (std::is_pointer<TValueType>::value) {
            if (value == nullptr)
                return *this;
        }
        std::stringstream buffer(std::ios::in | std::ios::out);
        buffer << static_cast<std::string const&>(*this);
        buffer << value;
        std::string::operator=(buffer.str());
        return *this;
    }
};

} // namespace Oxlume

#endif
