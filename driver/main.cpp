#include <exception>
#include <iostream>
#include <stdexcept>

#include <boost/shared_ptr.hpp>

#include "driver/kernel.h"

// Program entry: runs the case named by the first argument. A run that fails prints the fixed
// error block on standard output, the cause on standard error, and ends with status 1.
int main(int argc, char** argv)
{
    std::cout << "TIRVO analysis started..." << std::endl << std::endl;
    boost::shared_ptr<Oxlume::Kernel> kernel;
    std::string cause;
    try {
        if (argc < 2)
            throw std::invalid_argument("data file needed");
        kernel.reset(new Oxlume::Kernel());
        kernel->Execute(argv[1]);
        // Releasing the kernel closes the results file.
        kernel.reset();
        std::cout << std::endl << "TIRVO analysis finished." << std::endl;
        return 0;
    } catch (const std::exception& e) {
        cause = e.what();
    } catch (...) {
        cause = "unknown error";
    }
    // The kernel is released first so that the results file is closed.
    kernel.reset();
    std::cout << std::endl
              << "!!!!!!!!!!!! Check materials !!!!!!!!!!!!!" << std::endl
              << std::endl
              << "TIRVO will not continue building." << std::endl
              << "Please, check materials and start again..." << std::endl
              << std::endl;
    std::cerr << cause << std::endl;
    return 1;
}
