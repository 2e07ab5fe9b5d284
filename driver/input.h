#ifndef TIRVO_DRIVER_INPUT_H
#define TIRVO_DRIVER_INPUT_H

#include <fstream>
#include <memory>

#include "core/oxlume_string.h"

namespace Oxlume
{

class Kernel;

// One script file opened for reading.
class Input
{
public:
    // Opens the file; raises std::invalid_argument "error opening data file: NAME" when it can't be
    // opened or can't be read.
    explicit Input(const String& file_name);
    virtual ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    virtual void Read(Kernel* kernel);

protected:
    std::unique_ptr<std::ifstream> mStream;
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
