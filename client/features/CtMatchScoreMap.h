// A match's score map: the client's proxy of the region's synchronised
// score records (entity type 254, id 245 * 65536 + 1). Each record that
// arrives or changes becomes the match's score item of its player; an
// erased one removes it.
#pragma once

#include "Score/VSvEnScoreMap.h"

namespace Nx
{
class CtMatchInstance;

class CtEnScoreMap : public VSvEnScoreMap
{
public:
    enum
    {
        SCORE_MAP_TYPE = 245,
        SCORE_MAP_ID = 1,
    };

    explicit CtEnScoreMap(CtMatchInstance* pInstance) : m_pInstance(pInstance) {}
    // Leaves the sync system first, so that nothing reaches the instance.
    ~CtEnScoreMap() override;

    void OnSyncConnected() override;
    void OnContainerInserted(TScContainer* pContainer) override;
    void OnContainerUpdated(TScContainer* pContainer) override;
    void OnContainerErasing(TScContainer* pContainer) override;

private:
    void Take(TScContainer* pContainer);

    CtMatchInstance* m_pInstance;
};
} // namespace Nx
