#include "Network/TNwLastError.h"

namespace
{
// Written and read by the main thread only, as the packet sockets are.
int s_iLastError = 0;
} // namespace

void TNwSetLastError(int iCode)
{
    s_iLastError = iCode;
}

int TNwGetLastError()
{
    return s_iLastError;
}
