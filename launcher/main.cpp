// Launcher.exe [-p TEXT] [-id GAME]: refreshes and starts the patcher; exits 0.
#include "bootstrap/BootstrapLauncher.h"

int main(int argc, char** argv)
{
    return RunBootstrapLauncher(argc, argv);
}
