// Prints the guard's outcome of this process on one line; with "hold" it then
// keeps the lock until its standard input is closed (or it is killed).
#include "app/InstanceGuard.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    std::printf("%lu\n", g_instanceGuard.m_dwCreateError);
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "hold") == 0) {
        char c;
        while (::read(0, &c, 1) > 0) {
        }
    }
    return 0;
}
