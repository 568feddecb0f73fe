// The client program (client.exe), started in the install's lobby folder.
#include "program/ClientProgram.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // A headless run shows the scripts' lines as they are printed, also
    // through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return Nx::RunClientProgram(argc, argv);
}
