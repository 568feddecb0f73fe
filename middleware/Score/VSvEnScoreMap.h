// A synchronised map of score records, one per player and game. A server owns
// it; a match's proxy receives the records as containers. The map owns its
// records: erasing one or destroying the map deletes them. A derived map
// follows the records through the container notifications, which do nothing
// here.
#pragma once

#include "Entities/VSvEnEntity.h"
#include "Score/VSvEnScoreInfo.h"

enum
{
    VSV_SCORE_MAP_ENTITY = 254,
};

class VSvEnScoreMap : public VSvEnMapEntity
{
public:
    VSvEnScoreMap();
    ~VSvEnScoreMap() override;

    void OnSyncConnected() override {}
    TScContainer* CreateContainer() override { return new VSvEnScoreInfo(); }
    void OnContainerInserted(TScContainer*) override {}
    void OnContainerUpdated(TScContainer*) override {}
    void OnContainerErasing(TScContainer*) override {}
    int GetEntityType() const override { return VSV_SCORE_MAP_ENTITY; }

    // Type above the 16-bit id: fits the 24-bit entity id for types up to
    // 255 and ids up to 65535 (asserted).
    static int MakeScoreMapID(int iType, int iID);
};
