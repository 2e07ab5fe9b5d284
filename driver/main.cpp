#include <iostream>

// Program entry. Until the analysis driver is in place, the program only announces itself and says
// how it is called.
int main(int argc, char** argv)
{
    std::cout << "TIRVO analysis started..." << std::endl;
    if (argc < 2) {
        std::cout << "usage: tirvo CASE   (reads CASE.dat and its companion scripts)" << std::endl;
        return 0;
    }
    (void)argv;
    return 0;
}
