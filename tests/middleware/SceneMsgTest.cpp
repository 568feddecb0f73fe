// The entity system's messages of system 104: their wire form after the key,
// the factory that rebuilds them, the element lists of the create-object and
// remove-object-result messages, and their copies.
#include "Entities/VSvGameEntity.h"
#include "Scene/VSvScMsg.h"
#include "Sync/TScFloat.h"
#include "Sync/TScInteger.h"
#include "Sync/TScSyncObj.h"

#include "MwTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// A game object with one more element, so that its list differs in count.
class WiderEntity : public VSvGameObjEntity
{
public:
    // Adds element id 9 on top of the game object's own elements, so its list has one more entry;
    // the test below shows that UnPackage of a create-object message and Apply of a remove-object
    // result both refuse such a target.
    WiderEntity()
    {
        m_kExtra.SetElementID(9);
        AddSyncElement(&m_kExtra);
    }
    TScFloat m_kExtra;
};

// One row per message: iID is its id within system 104, and make builds a new instance with its
// fields filled.
struct Case
{
    int iID;
    std::function<std::unique_ptr<TDsMsg>()> make;
    // The body after the key, or "" to check only the round trip.
    std::string sBody;
};

// Builds a default Msg, lets fill set its fields and returns it as a TDsMsg, so that every row's
// make has the same return type.
template <class Msg> std::unique_ptr<TDsMsg> Make(const std::function<void(Msg&)>& fill)
{
    auto p = std::make_unique<Msg>();
    fill(*p);
    return p;
}

// An 8-bit type followed by a 24-bit id, in stream order; for example, TypeIdBits(255, 16777215)
// is 32 ones, the largest value each field holds.
std::string TypeIdBits(int iType, int iID)
{
    return Field(iType, 8) + Field(iID, 24);
}

// Thirteen rows, and the test depends on their order: cases[0] is the create-object message and
// cases[8] the remove-object result. Both of those capture source by reference, so source must
// outlive the rows. Their body is "" because it carries source's element list, which the end of
// the test checks on its own.
std::vector<Case> Cases(VSvGameObjEntity& source)
{
    return {
        {ID_OF_VSvScMsgCreateObject,
         [&] { return Make<VSvScMsgCreateObject>([&](VSvScMsgCreateObject& m) { m.Fill(&source); }); }, ""},
        {ID_OF_VSvScMsgCreateMap,
         []
         {
             return Make<VSvScMsgCreateMap>(
                 [](VSvScMsgCreateMap& m)
                 {
                     m.m_iMapType = 255;
                     m.m_iMapID = 16777215;
                 });
         },
         TypeIdBits(255, 16777215)},
        {ID_OF_VSvScMsgCreateResult,
         []
         {
             return Make<VSvScMsgCreateResult>(
                 [](VSvScMsgCreateResult& m)
                 {
                     m.m_iObjType = 246;
                     m.m_iObjID = 0x123456;
                     m.m_iThird = 7;
                     // -1 is expected as Field(0xFFFFFFFF, 32), so a negative result is written as
                     // its 32-bit two's-complement pattern.
                     m.m_iResult = -1;
                 });
         },
         TypeIdBits(246, 0x123456) + Field(7, 32) + Field(0xFFFFFFFF, 32)},
        {ID_OF_VSvScMsgTranslateEntity,
         []
         {
             return Make<VSvScMsgTranslateEntity>(
                 [](VSvScMsgTranslateEntity& m)
                 {
                     // Here the 32-bit field comes before the type and id, and the last value gets
                     // only 4 bits, so 9 fits.
                     m.m_iFirst = 0x01020304;
                     m.m_iObjType = 6;
                     m.m_iObjID = 17;
                     m.m_iLast = 9;
                 });
         },
         Field(0x01020304, 32) + TypeIdBits(6, 17) + Field(9, 4)},
        {ID_OF_VSvScMsgTranslateEntityByRegion,
         []
         {
             return Make<VSvScMsgTranslateEntityByRegion>(
                 [](VSvScMsgTranslateEntityByRegion& m)
                 {
                     m.m_iFirst = 0x01020304;
                     m.m_iObjType = 6;
                     m.m_iObjID = 17;
                     m.m_iLast = 9;
                 });
         },
         Field(0x01020304, 32) + TypeIdBits(6, 17) + Field(9, 4)},
        {ID_OF_VSvScMsgTranslateFail,
         []
         {
             return Make<VSvScMsgTranslateFail>(
                 [](VSvScMsgTranslateFail& m)
                 {
                     // Six 32-bit values holding 1 to 6, written in array order.
                     for (int i = 0; i < 6; ++i)
                         m.m_aiValues[i] = i + 1;
                 });
         },
         Field(1, 32) + Field(2, 32) + Field(3, 32) + Field(4, 32) + Field(5, 32) + Field(6, 32)},
        {ID_OF_VSvScMsgConnectObjEntity,
         []
         {
             return Make<VSvScMsgConnectObjEntity>(
                 [](VSvScMsgConnectObjEntity& m)
                 {
                     m.m_iObjType = 254;
                     m.m_iObjID = 3;
                     // 15 is the largest value that the 4-bit third field holds.
                     m.m_iThird = 15;
                 });
         },
         TypeIdBits(254, 3) + Field(15, 4)},
        {ID_OF_VSvScMsgRemoveObject,
         []
         {
             return Make<VSvScMsgRemoveObject>(
                 [](VSvScMsgRemoveObject& m)
                 {
                     m.m_iObjType = 1;
                     m.m_iObjID = 2;
                 });
         },
         TypeIdBits(1, 2)},
        {ID_OF_VSvScMsgRemoveObjectResult,
         [&]
         {
             return Make<VSvScMsgRemoveObjectResult>([&](VSvScMsgRemoveObjectResult& m)
                                                     { m.m_pSourceObj = &source; });
         },
         ""},
        {ID_OF_VSvScMsgSwitchGhost,
         []
         {
             return Make<VSvScMsgSwitchGhost>(
                 [](VSvScMsgSwitchGhost& m)
                 {
                     m.m_iValue1 = 1;
                     m.m_iValue2 = 2;
                     m.m_iValue3 = 3;
                     // 0xBEEF uses every bit of the 16-bit fourth field.
                     m.m_iValue4 = 0xBEEF;
                 });
         },
         Field(1, 32) + Field(2, 32) + Field(3, 32) + Field(0xBEEF, 16)},
        {ID_OF_VSvScMsgQueryAuthor,
         []
         {
             return Make<VSvScMsgQueryAuthor>(
                 [](VSvScMsgQueryAuthor& m)
                 {
                     // Unlike the messages that use TypeIdBits, this one writes the type and the
                     // id as two full 32-bit fields.
                     m.m_iEntityType = 246;
                     m.m_iEntityID = 70000;
                 });
         },
         Field(246, 32) + Field(70000, 32)},
        {ID_OF_VSvScMsgAuthor,
         []
         {
             return Make<VSvScMsgAuthor>(
                 [](VSvScMsgAuthor& m)
                 {
                     m.m_iEntityType = 247;
                     m.m_iEntityID = 5;
                 });
         },
         Field(247, 32) + Field(5, 32)},
        {ID_OF_VSvScMsgLostConnection,
         []
         {
             return Make<VSvScMsgLostConnection>(
                 [](VSvScMsgLostConnection& m)
                 {
                     m.m_iEntityType = 8;
                     m.m_iEntityID = 9;
                 });
         },
         Field(8, 32) + Field(9, 32)},
    };
}

// Written again after being read, with the received list as the source.
std::string WrittenAgain(TDsMsg& msg)
{
    // After a read, the two list-carrying messages hold the list in a received or embedded object,
    // and they write from m_pSourceObj. Pointing the source at that object lets the rebuilt
    // message write its body again.
    if (auto* p = dynamic_cast<VSvScMsgCreateObject*>(&msg))
        p->m_pSourceObj = p->GetReceivedObj();
    if (auto* p = dynamic_cast<VSvScMsgRemoveObjectResult*>(&msg))
        p->m_pSourceObj = p->GetEmbeddedObj();
    // Written without the key, so the result compares directly with the body that follows the
    // 16-bit key.
    TUtMemoryStream s(4096);
    EXPECT_TRUE(msg.SerializeTo(s));
    return Bits(s);
}

std::string ElementList(TScSyncObj& obj)
{
    // Source's element list written with both flags true, which is the form the create-object and
    // remove-result bodies are expected to embed below.
    TUtMemoryStream s(4096);
    EXPECT_TRUE(obj.SerializeSyncElementList(s, true, true));
    return Bits(s);
}
} // namespace

TEST(SceneMsgTest, EveryMessageWritesItsFieldsAndIsRebuiltEqual)
{
    FileReports reports;
    VSvGameObjEntity source;
    // These values show up in the list bodies checked at the end: type 6 in the create-object's
    // trailing type and id, and change count 0x1234 at its head.
    source.SetEntityTypeValue(6);
    source.SetElement3(-5);
    source.SetPlayer(1);
    source.SetChangeCount(0x1234);
    VSvSceneMsgFactory factory;
    const std::vector<Case> cases = Cases(source);
    // The table and the factory both hold 13 entries, so a message added to one must also be added
    // to the other.
    ASSERT_EQ(13u, cases.size());
    EXPECT_EQ(13, factory.GetEntryCount());
    const std::string sList = ElementList(source);
    for (const Case& c : cases)
    {
        std::unique_ptr<TDsMsg> pMsg = c.make();
        SCOPED_TRACE(pMsg->GetClassName());
        EXPECT_EQ(104, pMsg->GetType());
        EXPECT_EQ(c.iID, pMsg->GetID());
        // The key is 53248 plus the id, so id 3 gives 53251. UnSerialize below is given this
        // factory, so the key must find an entry there.
        EXPECT_EQ(53248 + c.iID, pMsg->GetKey());
        ASSERT_NE(nullptr, factory.FindEntry(pMsg->GetKey()));

        TUtMemoryStream s(4096);
        ASSERT_TRUE(pMsg->SerializeWithKey(s));
        // The first 16 bits of the stream are the key, least significant bit first, and everything
        // after them is the body.
        EXPECT_EQ(Field(uint64_t(pMsg->GetKey()), 16), Bits(s).substr(0, 16));
        const std::string sBody = Bits(s, 16);
        if (!c.sBody.empty())
        {
            EXPECT_EQ(c.sBody, sBody);
        }
        // Rewinds to bit 0 so that UnSerialize reads the key as well.
        s.SetBitPos(0);
        bool bError = false;
        std::unique_ptr<TDsMsg> pBack(TDsMsg::UnSerialize(s, factory, true, bError));
        ASSERT_NE(nullptr, pBack);
        EXPECT_FALSE(bError);
        EXPECT_STREQ(pMsg->GetClassName(), pBack->GetClassName());
        // The reader stopped exactly at the last written bit: nothing was left over and nothing
        // was read beyond it.
        EXPECT_EQ(s.GetBitSize(), uint32_t(s.GetPos()));
        // Writing the rebuilt message gives the same body, which also checks the two rows whose
        // body is not spelled out.
        EXPECT_EQ(sBody, WrittenAgain(*pBack));
    }
    // The two carrying a list: its bits in place, the fields around it.
    auto pCreate = cases[0].make();
    TUtMemoryStream s(4096);
    // The create-object body is the 32-bit change count 0x1234, then the list, then type 6 and id
    // 0 in 8 and 24 bits.
    ASSERT_TRUE(pCreate->SerializeTo(s));
    EXPECT_EQ(Field(0x1234, 32) + sList + TypeIdBits(6, 0), Bits(s));
    auto pRemove = cases[8].make();
    TUtMemoryStream r(4096);
    ASSERT_TRUE(pRemove->SerializeTo(r));
    // The remove-object result is a 32-bit result of 0 followed by the list.
    EXPECT_EQ(Field(0, 32) + sList, Bits(r));
    EXPECT_FALSE(ReportedKind(reports, TUT_REPORT_KIND_ERROR));
}

TEST(SceneMsgTest, TheEntityRegistersTheEntriesInItsOrder)
{
    std::vector<int> kIDs;
    // Each entry is handed to the callback together with the pointer passed here; the callback
    // records the id, deletes the entry and returns true. The expected order is the order of
    // registration, not the order of the ids.
    ASSERT_TRUE(VSvInsertSceneMsgEntries(
        [](TDsSerializableFactoryEntry* pEntry, void* pIDs)
        {
            static_cast<std::vector<int>*>(pIDs)->push_back(pEntry->GetID());
            delete pEntry;
            return true;
        },
        &kIDs));
    EXPECT_EQ((std::vector<int>{2, 1, 3, 4, 7, 8, 9, 6, 5, 10, 11, 12, 13}), kIDs);
}

TEST(SceneMsgTest, ARemoveResultWithoutSourceIsResultOneAlone)
{
    // With no source, the message writes only its result field, which becomes 1.
    VSvScMsgRemoveObjectResult msg;
    TUtMemoryStream s(256);
    ASSERT_TRUE(msg.SerializeTo(s));
    EXPECT_EQ(Field(1, 32), Bits(s));
    EXPECT_EQ(1, msg.m_iResult);

    // A reader stops after result 1 or 2, and starts each read empty.
    VSvGameObjEntity source;
    VSvScMsgRemoveObjectResult full;
    full.m_pSourceObj = &source;
    TUtMemoryStream f(256);
    ASSERT_TRUE(full.SerializeTo(f));
    VSvScMsgRemoveObjectResult back;
    // Reading the same stream twice gives three elements both times, so each read starts from an
    // empty embedded object instead of adding to the last one.
    for (int i = 0; i < 2; ++i)
    {
        f.SetBitPos(0);
        ASSERT_TRUE(back.SerializeFrom(f));
        EXPECT_EQ(0, back.m_iResult);
        EXPECT_EQ(3, back.GetEmbeddedObj()->GetSyncElementCount());
    }
    EXPECT_EQ(249, back.GetTypeValue());
    // Even with a list following, a result of 1 or 2 ends the read after 32 bits: the embedded
    // object stays empty, the type is 0 and the position stays at 32.
    for (int iResult : {1, 2})
    {
        TUtMemoryStream t(256);
        t.WriteInt(iResult, 32);
        ASSERT_TRUE(source.SerializeSyncElementList(t, true, true));
        t.SetBitPos(0);
        ASSERT_TRUE(back.SerializeFrom(t));
        EXPECT_EQ(iResult, back.m_iResult);
        EXPECT_EQ(0, back.GetEmbeddedObj()->GetSyncElementCount());
        EXPECT_EQ(0, back.GetTypeValue());
        EXPECT_EQ(32, t.GetPos());
    }
}

TEST(SceneMsgTest, ElementListsUnpackOnlyIntoEntitiesOfTheSameCount)
{
    VSvGameObjEntity source;
    source.SetEntityTypeValue(7);
    source.SetElement3(42);
    source.SetPlayer(3);
    VSvScMsgCreateObject create;
    create.Fill(&source);
    VSvScMsgRemoveObjectResult remove;
    remove.m_pSourceObj = &source;
    TUtMemoryStream s(512), r(512);
    ASSERT_TRUE(create.SerializeTo(s));
    ASSERT_TRUE(remove.SerializeTo(r));
    s.SetBitPos(0);
    r.SetBitPos(0);
    VSvScMsgCreateObject gotCreate;
    VSvScMsgRemoveObjectResult gotRemove;
    // Both read messages carry type 7 from the source: the create-object in m_iObjType, the remove
    // result in its type value.
    ASSERT_TRUE(gotCreate.SerializeFrom(s));
    ASSERT_TRUE(gotRemove.SerializeFrom(r));
    EXPECT_EQ(7, gotCreate.m_iObjType);
    EXPECT_EQ(7, gotRemove.GetTypeValue());

    FileReports reports;
    VSvGameObjEntity same;
    // A target with the same element count takes the type, element 3 and player, and no report is
    // raised.
    EXPECT_TRUE(gotCreate.UnPackage(&same));
    EXPECT_EQ(7, same.GetEntityType());
    EXPECT_EQ(42, same.GetElement3());
    EXPECT_EQ(3, same.GetPlayer());
    EXPECT_EQ(0u, reports.Count());

    WiderEntity wider;
    // One extra element makes UnPackage fail with exactly one error report, and the target's type
    // is left at 249.
    EXPECT_FALSE(gotCreate.UnPackage(&wider));
    ASSERT_EQ(1u, reports.Count());
    EXPECT_EQ(TUT_REPORT_KIND_ERROR, reports.All()[0].iKind);
    EXPECT_EQ("MsgCreateObject::UnPackage", reports.All()[0].sTitle);
    EXPECT_EQ("Fail", reports.All()[0].sText);
    EXPECT_EQ(249, wider.GetEntityType());

    VSvGameObjEntity target;
    gotRemove.Apply(&target);
    EXPECT_EQ(0, gotRemove.m_iResult);
    EXPECT_EQ(42, target.GetElement3());
    gotRemove.Apply(&wider);
    EXPECT_EQ(2, gotRemove.m_iResult);
    gotRemove.m_iResult = 0;
    gotRemove.Apply(nullptr);
    EXPECT_EQ(2, gotRemove.m_iResult);

    // Reset drops the received object; unpacking then fails.
    gotCreate.Reset();
    // After Reset the received object is gone, so UnPackage has nothing to copy from.
    EXPECT_EQ(nullptr, gotCreate.GetReceivedObj());
    EXPECT_FALSE(gotCreate.UnPackage(&same));
}

TEST(SceneMsgTest, ACopyOfACreateObjectLeavesTheReceivedObjectOut)
{
    VSvGameObjEntity source;
    source.SetEntityTypeValue(9);
    VSvScMsgCreateObject create;
    create.Fill(&source);
    TUtMemoryStream s(512);
    ASSERT_TRUE(create.SerializeTo(s));
    s.SetBitPos(0);
    VSvScMsgCreateObject got;
    ASSERT_TRUE(got.SerializeFrom(s));
    VSvSceneMsgFactory factory;
    // A factory copy and a copy-constructed message both start with no received object while the
    // original keeps its own. A copy of a message being sent keeps the same m_pSourceObj pointer.
    std::unique_ptr<TDsMsg> pCopy(factory.ConstructCopy(got));
    ASSERT_NE(nullptr, pCopy);
    auto& copy = dynamic_cast<VSvScMsgCreateObject&>(*pCopy);
    EXPECT_EQ(9, copy.m_iObjType);
    EXPECT_EQ(nullptr, copy.GetReceivedObj());
    EXPECT_NE(nullptr, got.GetReceivedObj());
    VSvScMsgCreateObject constructed(got);
    EXPECT_EQ(nullptr, constructed.GetReceivedObj());
    VSvScMsgCreateObject sent(create);
    EXPECT_EQ(&source, sent.m_pSourceObj);
}

TEST(SceneMsgDeathTest, TheRemoveResultCannotBeCopied)
{
    VSvScMsgRemoveObjectResult a, b;
    // Assigning a remove result and copying it through the factory both end the process; the death
    // pattern only asks that the output contain a 0.
    EXPECT_DEATH(a = b, "0");
    VSvSceneMsgFactory factory;
    EXPECT_DEATH(delete factory.ConstructCopy(a), "0");
}
