// Arbitrary bodies of the feature messages (a test kind of every field the
// base's helpers write, the item, relation, bank, chat, game-master, match,
// market, reward and mail messages), through the factory entries the feature
// systems register and the dispatch of their handler tables. The first byte
// picks the message kind (its key goes in front of the rest, the body) and,
// in its top bit, new instances or the entries' shared prototypes. A message
// is either refused (null, with the factory's error set, nothing left
// behind) or built and then handled exactly once, by the handler of its own
// id in its own system. A built message writes back to the bits it
// consumed, but for the zero padding before byte-aligned fields; a rank
// record, whose rank travels twice and is written back as the second, reads
// back from what it wrote to the same bits. The room's game message keeps
// what it received apart from what it sends, so it is not written back. A
// mail list read with a count of 0 or below holds no records and writes its
// count as 0: it must take as many bits as it consumed, and read back to a
// list as empty, with the same result, that writes the same bits again. The
// body is an exact-size copy, so the sanitizer sees any read past it.
#include "base/SubSystem.h"
#include "features/BankMsg.h"
#include "features/ChatMsg.h"
#include "features/FriendMsg.h"
#include "features/GMMsg.h"
#include "features/ItemMsg.h"
#include "features/MailMsg.h"
#include "features/MatchMsg.h"
#include "features/MarketMsg.h"
#include "features/RewardMsg.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TDsSerializableFactory.h"
#include "Utility/TUtMemoryStream.h"
#include "testkit/BitCompare.h"
#include "testkit/KeyedBody.h"
#include "testkit/QuietReports.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A message of every field kind the feature messages use, in a system of
// its own, so that the base's field helpers meet every body.
enum
{
    FUZZ_SYSTEM_ID = 42,
    ID_OF_FUZZMSG_FIELDS = 1,
    ID_OF_FUZZMSG_NONE = 2,
};

class FUZZMSG_FIELDS : public TDsMsg
{
    TDS_MSG_CLASS(FUZZMSG_FIELDS, ID_OF_FUZZMSG_FIELDS)
public:
    int GetType() const override { return FUZZ_SYSTEM_ID; }
    bool SerializeTo(TUtStream& s) override
    {
        Nx::BeginFields(s);
        return Nx::WriteField(s, m_cByte, 8) && Nx::WriteText(s, m_sText) &&
               Nx::WriteField(s, m_sShort, 16) && Nx::WriteFlag(s, m_bFlag) && Nx::WriteField(s, m_iInt, 32);
    }
    bool SerializeFrom(TUtStream& s) override
    {
        Nx::BeginFields(s);
        return Nx::ReadField(s, m_cByte, 8) && Nx::ReadText(s, m_sText) && Nx::ReadField(s, m_sShort, 16) &&
               Nx::ReadFlag(s, m_bFlag) && Nx::ReadField(s, m_iInt, 32);
    }

    int8_t m_cByte = -1;
    std::string m_sText;
    int16_t m_sShort = -1;
    bool m_bFlag = false;
    int32_t m_iInt = 0;
};

class FUZZMSG_NONE : public TDsMsg
{
    TDS_MSG_CLASS(FUZZMSG_NONE, ID_OF_FUZZMSG_NONE)
public:
    int GetType() const override { return FUZZ_SYSTEM_ID; }
    bool SerializeTo(TUtStream& s) override
    {
        Nx::BeginFields(s);
        return true;
    }
    bool SerializeFrom(TUtStream& s) override
    {
        Nx::BeginFields(s);
        return true;
    }
};

typedef std::function<TDsSerializableFactoryEntry*()> EntryMaker;
template <class Msg> EntryMaker Entry()
{
    return [] { return new TUtSerialFactEntryT<Msg>; };
}

// One system id with the entries of its received messages and a handler
// for each, which counts what reaches it.
class FuzzSystem : public Nx::SubSystem
{
public:
    FuzzSystem(int iSystemID, std::vector<EntryMaker> kEntries)
        : m_iSystemID(iSystemID), m_kEntries(std::move(kEntries))
    {
    }
    TUtString GetName() const override { return "FuzzSystem"; }
    int GetSystemID() const override { return m_iSystemID; }
    bool RegisterFactoryEntries() override
    {
        for (const EntryMaker& make : m_kEntries)
        {
            TDsSerializableFactoryEntry* pEntry = make();
            m_kKeys.push_back(pEntry->GetKey());
            if (!InsertMsgFactoryEntry(pEntry))
                return false;
        }
        return true;
    }
    const std::vector<int>& Keys() const { return m_kKeys; }

    int m_iHandled = 0;
    int m_iLastID = -1;

protected:
    void RegisterMsgFunctions() override
    {
        for (int iKey : m_kKeys)
        {
            const int iID = iKey & 511;
            m_kMsgFunctions.Insert(
                iID,
                [this, iID](TDsMsg* pMsg, TDsStub*)
                {
                    if (pMsg->GetID() != iID)
                        __builtin_trap();
                    ++m_iHandled;
                    m_iLastID = iID;
                },
                "ID_OF_FUZZ", "OnRecv");
        }
    }

private:
    int m_iSystemID;
    std::vector<EntryMaker> m_kEntries;
    std::vector<int> m_kKeys;
};

struct World
{
    World()
    {
        dvtest::SilenceReports();
        kSystems.emplace_back(
            new FuzzSystem(FUZZ_SYSTEM_ID, {Entry<FUZZMSG_FIELDS>(), Entry<FUZZMSG_NONE>()}));
        using namespace Nx::item;
        kSystems.emplace_back(new FuzzSystem(
            ITEM_SYSTEM_ID,
            {Entry<SITEMMSG_PACKAGESIZELIST>(), Entry<SITEMMSG_ITEMLIST>(), Entry<SITEMMSG_SORTREDLIST>(),
             Entry<SITEMMSG_USEITEM>(), Entry<SITEMMSG_USEITEMRESULT>(), Entry<SITEMMSG_AWARDREQUEST>(),
             Entry<SITEMMSG_AWARDRESULT>(), Entry<SITEMMSG_DROPITEM>(), Entry<SITEMMSG_DROPITEMRESULT>(),
             Entry<SITEMMSG_PACKSLOTUPDATE>(), Entry<SITEMMSG_PACKSLOTREMOVE>(),
             Entry<SITEMMSG_ITEM_NOTICE>(), Entry<SITEMMSG_MOVEITEM>(), Entry<SITEMMSG_MOVEITEMRESULT>(),
             Entry<SITEMMSG_SHOWITEMEFFECT>(), Entry<SITEMMSG_REQUEST_ITEMCONTENT>()}));
        using namespace Nx::relation;
        kSystems.emplace_back(new FuzzSystem(
            RELATION_SYSTEM_ID,
            {Entry<SFriendMsgAdd>(), Entry<SFriendMsgAddResult>(), Entry<SFriendMsgDel>(),
             Entry<SFriendMsgDelResult>(), Entry<SFriendMsgAsk>(), Entry<SFriendMsgAskConfirm>(),
             Entry<SFriendMsgAddConfirm>(), Entry<SFriendMsgGetFriendList>(), Entry<SFriendMsgFriendList>(),
             Entry<SFriendMsgFriendListDetail>(), Entry<SFriendMsgGetBlackList>(),
             Entry<SFriendMsgBlackListDetail>(), Entry<SFriendMsgFriendUpdate>(),
             Entry<SFriendMsgBlackUpdate>()}));
        kSystems.emplace_back(new FuzzSystem(
            Nx::BANK_SYSTEM_ID,
            {Entry<Nx::BANKMSG_CC_SAVE>(), Entry<Nx::BANKMSG_CC_SAVE_RESULT>(),
             Entry<Nx::BANKMSG_CC_WITHDRAW>(), Entry<Nx::BANKMSG_CC_WITHDRAW_RESULT>(),
             Entry<Nx::BANKMSG_CC_TRANSFER>(), Entry<Nx::BANKMSG_CC_TRANSFER_RESULT>(),
             Entry<Nx::BANKMSG_CC_CHANGEPSW>(), Entry<Nx::BANKMSG_CC_CHANGEPSW_RESULT>(),
             Entry<Nx::BANKMSG_CC_REQUEST_BANKINFO>(), Entry<Nx::BANKMSG_CC_BANKINFO_RESULT>()}));
        using namespace Nx::chat;
        kSystems.emplace_back(new FuzzSystem(
            CHAT_SYSTEM_ID,
            {Entry<SChatMsgPrivate>(), Entry<SChatMsgPrivateResult>(), Entry<SChatMsgPrivateAsk>(),
             Entry<SChatMsgGroup>(), Entry<SChatMsgGroupResult>(), Entry<SChatMsgGroupAsk>(),
             Entry<SChatCmRgMsgGroup>(), Entry<SChatClRgMsgBroadcast>(), Entry<SChatRgClMsgBroadcastResult>(),
             Entry<SChatCmClMsgBroadcastAsk>(), Entry<SChatMsgGetUnreadPrivate>(),
             Entry<SChatMsgUnreadPrivateList>()}));
        {
            using namespace Nx::gm;
            kSystems.emplace_back(new FuzzSystem(
                GM_SYSTEM_ID, {Entry<SGMMSG_GMCMD_REQ>(), Entry<SGMMSG_GMCMD_ACK>(),
                               Entry<SGMMSG_CLIENT_NEW_PETI>(), Entry<SGMMSG_CLIENT_NEW_PETI_RESULT>(),
                               Entry<SGMMSG_GB2CT_PETI_RESOLVED>(), Entry<SGMMSG_GMTOOL_CHAT_TO_USR_RELAY>(),
                               Entry<SGMMSG_CLIENT_CHAT_TO_GM>(), Entry<SGMMSG_CLIENT_CHAT_TO_GM_RESULT>()}));
        }
        kSystems.emplace_back(
            new FuzzSystem(Nx::MATCH_SYSTEM_ID,
                           {Entry<Nx::SMCMSG_GAME_COMMON>(), Entry<Nx::SMCMSG_ENTER_RESULT>(),
                            Entry<Nx::SMCMSG_MATCH_COMMON>(), Entry<Nx::SMCMSG_MATCH_ACTION>(),
                            Entry<Nx::SMCMSG_MATCH_RULEINFO>(), Entry<Nx::SMCMSG_MATCH_RANK>(),
                            Entry<Nx::SMCMSG_MATCH_RANKLIST>(), Entry<Nx::SMCMSG_MATCH_RANKLIST_SIMPLE>(),
                            Entry<Nx::SMCMSG_ENTER_REQUEST>(), Entry<Nx::SMCMSG_ENTERGAME_REQUEST>(),
                            Entry<Nx::SMCMSG_EXITGAME_REQUEST>()}));
        using namespace Nx::market;
        kSystems.emplace_back(
            new FuzzSystem(Nx::MarketSystem::SYSTEM_ID,
                           {Entry<MARKETMSG_REQUEST_GOODS_LIST>(), Entry<MARKETMSG_GOODS_LIST>(),
                            Entry<MARKETMSG_BUY>(), Entry<MARKETMSG_BUYRESULT>()}));
        kSystems.emplace_back(
            new FuzzSystem(Nx::RewardSystem::SYSTEM_ID, {Entry<Nx::reward::REWARDMSG_REWARD>()}));
        using namespace Nx::mail;
        kSystems.emplace_back(new FuzzSystem(
            MAIL_SYSTEM_ID,
            {Entry<CCmMailSysMsg_RequestUnreadMailNum>(), Entry<CCmMailSysMsg_OpenMailBox>(),
             Entry<CCmMailSysMsg_SendMail>(), Entry<CCmMailSysMsg_ReadMail>(),
             Entry<CCmMailSysMsg_DeleteMail>(), Entry<CCmMailSysMsg_GainAttachedPackage>(),
             Entry<CCmCtMailSysMsg_RequestUnreadMailNumResult>(), Entry<CCmCtMailSysMsg_OpenMailBoxResult>(),
             Entry<CCmCtMailSysMsg_SendMailResult>(), Entry<CCmCtMailSysMsg_ReadMailResult>(),
             Entry<CCmCtMailSysMsg_DeleteMailResult>(), Entry<CCmCtMailSysMsg_GainAttachedPackageResult>(),
             Entry<CCmCtMailSysMsg_RecvedNewMail>()}));
        for (auto& pSystem : kSystems)
        {
            kApp.RegisterSystem(pSystem.get());
            if (!pSystem->Initialize())
                __builtin_trap();
            for (int iKey : pSystem->Keys())
                kKeys.push_back(iKey);
        }
    }
    TDsApp kApp;
    std::vector<std::unique_ptr<FuzzSystem>> kSystems;
    std::vector<int> kKeys;
};

// A mail list that holds no records: its result (0 without one), else -1.
int EmptyMailList(TDsMsg& msg)
{
    using namespace Nx::mail;
    if (msg.GetType() != MAIL_SYSTEM_ID)
        return -1;
    if (auto* pOpen = dynamic_cast<CCmCtMailSysMsg_OpenMailBoxResult*>(&msg))
        return pOpen->m_kMails.empty() ? pOpen->m_cResult : -1;
    if (auto* pNew = dynamic_cast<CCmCtMailSysMsg_RecvedNewMail*>(&msg))
        return pNew->m_kMails.empty() ? 0 : -1;
    return -1;
}

World& GetWorld()
{
    static World* s_pWorld = new World();
    return *s_pWorld;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    World& world = GetWorld();
    const int iKey = world.kKeys[(data[0] & 0x7F) % world.kKeys.size()];
    const bool bNew = (data[0] & 0x80) == 0;
    dvtest::KeyedBody input(iKey, data + 1, size - 1);
    TUtMemoryStream& in = input.Stream();
    bool bError = false;
    TDsMsg* pMsg = input.Read(*world.kApp.GetMsgFactory(), bNew, bError);
    if (pMsg == nullptr)
    {
        if (!bError)
            __builtin_trap();
        return 0;
    }
    if (bError || pMsg->GetKey() != iKey || in.GetPos() < 0)
        __builtin_trap();

    // Handled once, by its own system's handler of its id.
    std::vector<int> kBefore;
    for (auto& pSystem : world.kSystems)
        kBefore.push_back(pSystem->m_iHandled);
    if (!world.kApp.HandleMsg(pMsg, nullptr))
        __builtin_trap();
    for (size_t i = 0; i < world.kSystems.size(); ++i)
    {
        FuzzSystem& system = *world.kSystems[i];
        const int iExpected = kBefore[i] + (system.GetSystemID() == pMsg->GetType() ? 1 : 0);
        if (system.m_iHandled != iExpected)
            __builtin_trap();
    }

    // Written again: the bits it consumed.
    TUtMemoryStream out(8192);
    if (!pMsg->SerializeWithKey(out))
        __builtin_trap();
    // What was written reads back, and writes the same bits again; the
    // message read back.
    auto Reread = [&]()
    {
        TUtMemoryStream again(out.GetBuffer(), std::max(1, int32_t(out.GetByteSize())), 0,
                              uint32_t(out.GetPos()));
        bool bAgainError = false;
        std::unique_ptr<TDsMsg> pAgain(
            TDsMsg::UnSerialize(again, *world.kApp.GetMsgFactory(), true, bAgainError));
        TUtMemoryStream twice(8192);
        if (!pAgain || bAgainError || !pAgain->SerializeWithKey(twice))
            __builtin_trap();
        dvtest::CheckSameBits(again, 0, twice);
        return pAgain;
    };
    const int iEmptyList = EmptyMailList(*pMsg);
    if (iKey == Nx::MATCH_SYSTEM_ID * 512 + Nx::ID_OF_SMCMSG_MATCH_RANK ||
        iKey == Nx::MATCH_SYSTEM_ID * 512 + Nx::ID_OF_SMCMSG_MATCH_RANKLIST)
        Reread();
    else if (iEmptyList >= 0)
    {
        if (out.GetPos() != in.GetPos())
            __builtin_trap();
        std::unique_ptr<TDsMsg> pAgain = Reread();
        if (EmptyMailList(*pAgain) != iEmptyList)
            __builtin_trap();
    }
    else if (iKey != Nx::MATCH_SYSTEM_ID * 512 + Nx::ID_OF_SMCMSG_GAME_COMMON)
        dvtest::CheckSameBits(in, 0, out);
    if (bNew)
        delete pMsg;
    return 0;
}
