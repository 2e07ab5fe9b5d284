#ifndef TIRVO_DRIVER_INPUT_H
#define TIRVO_DRIVER_INPUT_H

#include <istream>
#include <memory>

#include "core/oxlume_string.h"

namespace Oxlume
{

class Kernel;
class ScriptBuffer;

// One script file opened for reading.
class Input
{
public:
    // Opens the file; raises std::invalid_argument "error opening data file: NAME" when it can't be
    // opened or can't be read, and StopRequest when a stop request came before the open or while it
    // (or its first read) waited.
    explicit Input(const String& file_name);
    virtual ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    virtual void Read(Kernel* kernel);

protected:
    // The stream reads from the buffer, released after it.
    std::unique_ptr<ScriptBuffer> mBuffer;
    std::unique_ptr<std::istream> mStream;
    String mFileName;
};

// A script in the input language: reading it executes its statements on the kernel.
class VyxInput : public Input
{
public:
    explicit VyxInput(const String& file_name) : Input(file_name) {}
    void Read(Kernel* kernel) override;
};

} // namespace Oxlume

#endif
