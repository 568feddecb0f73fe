// The client script package's UI system: the program's, seen through the
// client's UI interface.
#include "lobbyui/CtUISystem.h"
#include "stages/ClientBindings.h"

namespace Nx
{
CtUISystem* CtClient_GetUISystem(CtClient* self)
{
    return dynamic_cast<CtUISystem*>(self->GetUISystem());
}
} // namespace Nx
