// The patcher program: the crash reporter's version and prefix, the wait for a
// lobby patcher that still runs, then the main dialog until it closes.
#pragma once

#include "PellorDlg.h"

#include "platform/NamedLock.h"

#include <string>
#include <vector>

class CPellorApp
{
public:
    enum
    {
        PREDECESSOR_WAITS = 20,
        PREDECESSOR_WAIT_MILLISECONDS = 1000,
    };
    static const char* const kLockName; // "Updater"

    CPellorApp();

    // The whole program for these arguments (after the program's name): the exit
    // code, 0 when the dialog closed and 255 for an early end (exit (-1)).
    int Run(const std::vector<std::string>& args, CPellorDlg::Environment env = CPellorDlg::Environment());

    // Lobby patchers hold the lock for life and wait for it first: tries it,
    // sleeping one second between tries; after twenty waits shows "更新失败：" /
    // "请您从新启动。" through debug_out and answers false.
    static bool WaitForPredecessor(plat::NamedLock& lock);

private:
    plat::NamedLock m_lock;
};
