// A process whose main thread ends at once while a second thread runs on: its status in /proc reads
// as a zombie, yet it runs until the second thread ends it, after the seconds given (30 by default).
// Its id goes to standard output first.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace
{

unsigned gSeconds = 30;

void* RunOn(void*)
{
    sleep(gSeconds);
    std::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        gSeconds = static_cast<unsigned>(std::atoi(argv[1]));
    std::printf("%ld\n", static_cast<long>(getpid()));
    std::fflush(stdout);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, RunOn, nullptr) != 0)
        return 1;
    pthread_exit(nullptr);
}
