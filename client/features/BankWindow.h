// The bank window as the bank system drives it: its four request buttons and
// the balances it shows. The program's room UI has it; tests record calls.
#pragma once

#include <cstdint>

namespace Nx
{
class IBankWindow
{
public:
    enum
    {
        BUTTON_SAVE,
        BUTTON_WITHDRAW,
        BUTTON_TRANSFER,
        BUTTON_CHANGE_PASSWORD,
    };
    virtual ~IBankWindow() = default;
    // A button stays disabled from its request's send to its result.
    virtual void EnableButton(int iButton, bool bEnable) = 0;
    // The bank's balances, shown beside the player's own money.
    virtual void SetBankInfo(uint32_t uMoney, uint32_t uGameMoney) = 0;
    // The request behind the button succeeded: what was typed for it is
    // done with. A refused request leaves it for the player to correct.
    virtual void RequestSucceeded(int iButton) { (void)iButton; }
};
} // namespace Nx
