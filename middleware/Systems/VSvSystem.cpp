#include "Systems/VSvSystem.h"

namespace
{
// Null at start: nothing in the client installs a creator.
VSvGameEntityCreator s_pfnGameEntityCreator = nullptr;
} // namespace

VSvGameEntityCreator SetGameEntityFactory(VSvGameEntityCreator pfnCreator)
{
    const VSvGameEntityCreator pfnOld = s_pfnGameEntityCreator;
    s_pfnGameEntityCreator = pfnCreator;
    return pfnOld;
}

VSvGameObjEntity* NewGameEntity(int iEntityType)
{
    return s_pfnGameEntityCreator != nullptr ? s_pfnGameEntityCreator(iEntityType) : nullptr;
}
