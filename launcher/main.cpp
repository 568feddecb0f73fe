// Launcher.exe [-p TEXT] [-id GAME] | --help: refreshes and starts the patcher; exits 0,
// 1 when Repair.exe could not be copied, 2 when the copy could not be started.
#include "bootstrap/BootstrapLauncher.h"

int main(int argc, char** argv)
{
    return RunBootstrapLauncher(argc, argv);
}
