// The client program (client.exe), started in the install's lobby folder.
#include "program/ClientProgram.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Without a Wayland compositor the video driver is X11's alone, so that a
    // start without any display runs headless without SDL's complaint about
    // the Wayland runtime folder. A driver the user names stays.
    if (!std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "x11", 0);
    // A headless run shows the scripts' lines as they are printed, also
    // through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return Nx::RunClientProgram(argc, argv);
}
