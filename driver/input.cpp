#include "driver/input.h"

#include <stdexcept>

#include "driver/input_c_parser.h"

namespace Oxlume
{

Input::Input(const String& file_name) : mStream(new std::ifstream(file_name.c_str()))
{
    if (!mStream->is_open() || !mStream->good()) {
        mStream.reset();
        String message;
        message << "error opening data file: " << file_name;
        throw std::invalid_argument(message);
    }
}

Input::~Input() {}

void Input::Read(Kernel*) {}

void VyxInput::Read(Kernel* kernel)
{
    InputCParser parser(kernel, mStream.get(), nullptr);
    parser.yyparse();
}

} // namespace Oxlume
