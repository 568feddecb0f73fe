// The client side of the relation service: the player's friend list and
// black list as the community server reports them, the add, delete and list
// requests, an acceptance for every friend request another player sends,
// and the notices, prompts and friend-panel rows that tell the player.
//
// The server decides: the lists change only on its messages. Friend
// requests are accepted without asking the player, as servers and other
// clients expect.
#pragma once

#include "base/SubSystem.h"
#include "features/FriendMsg.h"
#include "features/RoomPanels.h"

#include "Systems/VSvSystem.h"
#include "Utility/TUtContainer.h"

#include <string>

namespace Nx
{
class ClientUI;
class CtTextTable;
class IFriendPanel;

// One friend: player id (the panel's row key), relation key (the map's
// key), name and the nine detail values.
class CtFriend : public relation::FriendDetail
{
public:
    int m_iID = 0;
    int m_iUID = 0;
    std::string m_strName;
};

namespace relation
{
class SCtFriendSystem : public VSvFrFriendSystem, public FeatureHostUser, public RoomPanelsUser
{
public:
    enum
    {
        TEXT_BEFORE_NAME = 2064,
        TEXT_ADD_FAILED = 2065,
        TEXT_ADD_DONE = 2066,
        TEXT_ADD_REFUSED = 2067,
        TEXT_ALREADY_FRIEND = 2068,
        TEXT_ASKS = 3030,
    };

    // Notices and panels go through pUI, texts come from pTexts; either may
    // be null (then nothing is shown, or texts are empty).
    SCtFriendSystem(ClientUI* pUI, const CtTextTable* pTexts);
    // Every row the panel shows goes before the records do.
    ~SCtFriendSystem() override;

    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override { return OnMessage(pMsg, pStub); }
    bool OnMessage(TDsMsg* pMsg, TDsStub* pStub);

    // Requests to the community server; false, with nothing sent, without
    // its stub. AddFriend of a listed player shows a notice and sends nothing.
    bool AddFriend(int iID, const std::string& sName);
    bool AddBlack(int iID, const std::string& sName);
    bool DelFriend(int iID, const std::string& sName);
    bool GetFriendList();
    bool GetBlackList();
    bool AskConfirm(int iID, bool bAccept, int iRequest);

    CtFriend* FindFriend(int iUID) const { return m_FrID2ItemMap.Find(iUID); }
    SFriendMsgBlackListDetailItem* FindBlack(int iUID) const { return m_BlID2ItemMap.Find(iUID); }
    int GetFriendCount() const { return m_FrID2ItemMap.Count(); }
    int GetBlackCount() const { return m_BlID2ItemMap.Count(); }
    const MsgFunctionTable& GetMsgFunctions() const { return m_kMsgFunctions; }

protected:
    void RegisterMsgFunctions() override;

    void OnRecvFriendAsk(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvFriendAddConfirmResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvRelationAddResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvFriendDelResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvFriendList(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvFriendListDetail(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvBlackListDetail(TDsMsg* pMsg, TDsStub* pStub);
    void OnRevcFriendUpdate(TDsMsg* pMsg, TDsStub* pStub);
    void OnRevcBlackUpdate(TDsMsg* pMsg, TDsStub* pStub);

    MsgFunctionTable m_kMsgFunctions;

private:
    bool Send(TDsMsg& msg);
    std::string Text(int iID) const;
    void ShowFade(const std::string& sText);
    IFriendPanel* Panel() const;
    // Files the record under its key; a record already there leaves the
    // panel and is deleted first (logged).
    void FileFriend(CtFriend* pFriend);
    void FileBlack(SFriendMsgBlackListDetailItem* pEntry);

    TUtSTLPtrMap<int, CtFriend> m_FrID2ItemMap;
    TUtSTLPtrMap<int, SFriendMsgBlackListDetailItem> m_BlID2ItemMap;
    ClientUI* m_pUI;
    const CtTextTable* m_pTexts;
};
} // namespace relation
} // namespace Nx
