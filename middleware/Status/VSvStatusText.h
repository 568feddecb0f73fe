// Text helpers of the status reports.
#pragma once

#include "Entities/VSvEnEntity.h"
#include "Utility/TUtString.h"

// sText += sField, right-aligned in iWidth characters like "%*s" but
// without the formatter's length limit.
inline void VSvAppendRightAligned(TUtString& sText, const TUtString& sField, int iWidth)
{
    for (int i = sField.GetLength(); i < iWidth; ++i)
        sText += ' ';
    sText += sField;
}

// Runs fn on every record of the class registered under the entity type in
// the sync system, in entity-id order; nothing without a sync system.
template <class Record, class Fn>
void VSvForEachRecord(const VSvEnSyncSystem* pSystem, int iEntityType, Fn fn)
{
    const VSvEnSyncSystem::ObjEntityMap* pMap = pSystem ? pSystem->FindObjEntityMap(iEntityType) : nullptr;
    if (pMap == nullptr)
        return;
    for (const auto& kEntry : pMap->GetStorage())
        if (const Record* p = dynamic_cast<const Record*>(kEntry.second))
            fn(*p);
}
