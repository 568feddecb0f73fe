/*
 * Constructs the score map and packs a type and an id into one map id.
 */
#include "Score/VSvEnScoreMap.h"

#include "Utility/TUtAssert.h"

VSvEnScoreMap::VSvEnScoreMap() : VSvEnMapEntity(true) {}

VSvEnScoreMap::~VSvEnScoreMap() {}

int VSvEnScoreMap::MakeScoreMapID(int iType, int iID)
{
    TUT_ASSERT(iType <= 0xff && iID <= 0xffff);
    // For example, type 3 and id 5 give 0x30005.
    return int(uint32_t(iType) << 16) + iID;
}
