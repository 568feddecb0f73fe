// The client program (client.exe), started in the install's lobby folder.
#include "core/ClientProgram.h"

int main(int argc, char** argv)
{
    return Nx::RunClientProgram(argc, argv);
}
