#include "driver/input.h"

#include <stdexcept>

#include "driver/input_c_parser.h"

namespace Oxlume
{

Input::Input(const String& file_name) : mStream(new std::ifstream(file_name.c_str())), mFileName(file_name)
{
    // A path that opens but can't be read (a directory) fails its first read; reading ahead here
    // reports it as a file that can't be opened, before anything has been run or written, rather
    // than as a fatal scanner error in the middle of the run.
    if (mStream->is_open() && mStream->good()) {
        mStream->peek();
        if (mStream->bad())
            mStream->setstate(std::ios::failbit);
        else
            mStream->clear();
    }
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
    parser.Scanner.ScriptName = mFileName;
    parser.yyparse();
}

} // namespace Oxlume
