/*
 * Computes the bank transfer fee.
 */
#include "features/BankFee.h"

#include <cmath>

namespace Nx
{
namespace bank
{
int64_t TransferFee(float fRate, int32_t iAmount)
{
    const float fProduct = fRate * float(iAmount);
    // Products beyond ±1e15, and NaN (which fails both tests), become 0 when negative and 2^50
    // otherwise.
    if (!(fProduct > -1e15f && fProduct < 1e15f))
        return fProduct < 0 ? 0 : int64_t(1) << 50;
    return int64_t(std::floor(fProduct));
}
} // namespace bank
} // namespace Nx
