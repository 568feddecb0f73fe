#include "stages/ClientBindings.h"

#include <tolua++.h>

namespace Nx
{
int SetScriptClient(lua_State* L)
{
    // The rest of the client counts on the pointer: nil is refused as any
    // other value that is not a client.
    tolua_Error kError;
    if (tolua_isvaluenil(L, 2, &kError) || !tolua_isusertype(L, 2, "CtClient", 0, &kError))
        tolua_error(L, "#vinvalid type in variable assignment.", &kError);
    gClient = static_cast<CtClient*>(tolua_tousertype(L, 2, nullptr));
    return 0;
}
} // namespace Nx
