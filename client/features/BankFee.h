// The fee of a bank transfer: one rule for the bank window's notice, the
// bank system's check before it sends and the local server's charge, so
// that what the notice announces is what leaves the bank.
#pragma once

#include <cstdint>

namespace Nx
{
namespace bank
{
// The bank table's rate times the amount, rounded to single precision and
// then down (0.01 x 100 is 1, not the 0 of the exact product). In 64 bits:
// a product beyond any balance counts as more than any balance.
int64_t TransferFee(float fRate, int32_t iAmount);
} // namespace bank
} // namespace Nx
