/*
 * Exercises message dispatch along a chain of handlers, and the registry that turns streams into
 * messages. A handler's GetMsgMap ties type ids to member functions and ends with a zero entry;
 * HandleMsg passes a message down the chain until some map matches, and a matching entry without a
 * function ends in an assertion. The factory keeps one creator per type id; it can list, merge,
 * replace and remove creators, and it builds messages from a stream by id or by name. Failures of
 * building by id become fatal reports, which FileReports collects and Lines reads back one per
 * line.
 */
#include "Utility/TUtMsgHandler.h"

#include "Utility/TUtMemoryStream.h"
#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class Ping : public TUtSerializable
{
public:
    int GetTypeID() const override { return 7; }
    const char* GetText() const override { return "a"; }
    const char* GetName() const override { return "Ping"; }
    const char* GetCmdLine() const override { return "b"; }
    // The value is read as 8 bits, matching the field the stream test writes after the type id.
    bool SerializeFrom(TUtStream& s) { return s.ReadInt(m_iValue, 8); }
    int m_iValue = 0;
};

class Pong : public TUtSerializable
{
public:
    int GetTypeID() const override { return 3; }
    const char* GetName() const override { return "Pong"; }
    bool SerializeFrom(TUtStream&) { return true; }
};

class Second : public TUtMsgHandler
{
public:
    explicit Second(TUtMsgHandler* pNext = nullptr) : TUtMsgHandler(pNext) {}
    const TUtMsgMapEntry* GetMsgMap() const override
    {
        // The {0, nullptr} entry ends the map.
        static const TUtMsgMapEntry kMap[] = {{7, static_cast<TUtMsgHandlerFn>(&Second::OnPing)},
                                              {0, nullptr}};
        return kMap;
    }
    void OnPing(TUtSerializable*, intptr_t iParam) { m_iSeen = static_cast<int>(iParam); }
    int m_iSeen = 0;
};

class Broken : public TUtMsgHandler
{
public:
    const TUtMsgMapEntry* GetMsgMap() const override
    {
        static const TUtMsgMapEntry kMap[] = {{7, nullptr}, {0, nullptr}};
        return kMap;
    }
};

std::string Lines(const FileReports& k)
{
    std::string s;
    for (const FileReport& r : k.All())
        s += r.sText + "\n";
    return s;
}
} // namespace

TEST(MsgHandler, DispatchGoesThroughTheChainToTheDefault)
{
    Ping kPing;
    Pong kPong;
    TUtMsgHandler kAlone;
    // A handler with no map and no next handler answers 0.
    EXPECT_EQ(kAlone.OnMessage(&kPing, 0), 0);

    Second kSecond;
    TUtMsgHandler kFirst(&kSecond);
    // kFirst has no entry for 7, so the message passes to kSecond, whose OnPing receives 42.
    // HandleMsg returns 1 once some handler took the message.
    EXPECT_EQ(kFirst.HandleMsg(&kPing, 42), 1);
    EXPECT_EQ(kSecond.m_iSeen, 42);
    // No handler in the chain maps Pong's id 3, so the result is 0.
    EXPECT_EQ(kFirst.HandleMsg(&kPong, 1), 0);
}

TEST(MsgHandlerDeathTest, AnEntryWithoutHandlerEndsInTheAssertion)
{
    Ping kPing;
    Broken kBroken;
    EXPECT_DEATH(kBroken.HandleMsg(&kPing, 0), "exp: \"0\"");
}

TEST(SerializableFactory, RegistryOperationsKeepOneCreatorPerType)
{
    TUtSerializableFactory kFactory;
    kFactory.Register(new TUtSerialCreatorT<Ping>("Ping"));
    kFactory.Register(new TUtSerialCreatorT<Pong>("Pong"));
    std::vector<TUtString> kTypes;
    kFactory.ListTypes(kTypes);
    ASSERT_EQ(kTypes.size(), 2u);
    // Pong is listed first though registered second. Each line gives name, id, GetText between
    // brackets and the command line.
    EXPECT_STREQ(kTypes[0].GetBuffer(), "{ Obj: Pong(#3),[  ], cmdline: }\n");
    EXPECT_STREQ(kTypes[1].GetBuffer(), "{ Obj: Ping(#7),[ a ], cmdline: b}\n");
    EXPECT_STREQ(TUtSerializableFactory::DescribeObject(Ping()).GetBuffer(),
                 "{ Obj: Ping(#7),[ a ], cmdline: b}\n");

    // With allowDuplicate the first creator stays.
    kFactory.Register(new TUtSerialCreatorT<Ping>("Other"), true);
    // The refused "Other" creator leaves the count at 2.
    EXPECT_EQ(kFactory.GetCount(), 2);
    kTypes.clear();
    kFactory.ListTypes(kTypes);
    EXPECT_EQ(kTypes.size(), 2u);

    TUtSerializableFactory kOther;
    kOther.Merge(kFactory, false);
    EXPECT_EQ(kOther.GetCount(), 2);
    // Replace swaps the creator for id 3, and RemoveTypesOf drops each id that kPings holds, here
    // only 7.
    kOther.Replace(new TUtSerialCreatorT<Pong>("Pong2"));
    EXPECT_TRUE(kOther.Has(3));
    TUtSerializableFactory kPings;
    kPings.Register(new TUtSerialCreatorT<Ping>("Ping"));
    kOther.RemoveTypesOf(kPings);
    EXPECT_FALSE(kOther.Has(7));
    EXPECT_TRUE(kOther.Has(3));
}

TEST(SerializableFactoryDeathTest, ADuplicateWithoutPermissionIsACallersMistake)
{
    TUtSerializableFactory kFactory;
    kFactory.Register(new TUtSerialCreatorT<Ping>("Ping"));
    EXPECT_DEATH(kFactory.Register(new TUtSerialCreatorT<Ping>("Ping")),
                 "m_Registry.find\\(pFactory->GetTypeID\\(\\)\\) == m_Registry.end\\(\\)");
}

TEST(SerializableFactory, MessagesAreBuiltFromTheirStream)
{
    FileReports kReports;
    TUtSerializableFactory kFactory;
    kFactory.Register(new TUtSerialCreatorT<Ping>("Ping"));

    TUtMemoryStream kStream(64);
    // The stream holds type id 7 in 16 bits, the Ping's value 99 in 8 bits, then a second id, 9,
    // that has no creator.
    kStream.WriteInt(7, 16);
    kStream.WriteInt(99, 8);
    kStream.WriteInt(9, 16);
    kStream.SetBitPos(0);
    TUtSerializable* pMsg = kFactory.ConstructMessage(&kStream, true);
    ASSERT_NE(pMsg, nullptr);
    EXPECT_EQ(static_cast<Ping*>(pMsg)->m_iValue, 99);
    delete pMsg;
    // This call reads id 9, finds no creator, returns null and files the first fatal report below.
    EXPECT_EQ(kFactory.ConstructMessage(&kStream, false), nullptr);
    EXPECT_EQ(kFactory.ConstructMessage(nullptr, true), nullptr);
    EXPECT_EQ(Lines(kReports), "Fatal, TUtSerializableFactory::ConstructMessage(), factory 9not found\n"
                               "Fatal, TUtSerializableFactory::ConstructMessage(), pStream is null\n");

    TUtMemoryStream kNamed(64);
    // By name, the stream holds "Ping" and its 5, then an unregistered name that yields null.
    kNamed.WriteString("Ping");
    kNamed.WriteInt(5, 8);
    kNamed.WriteString("Nobody");
    kNamed.SetBitPos(0);
    pMsg = kFactory.ConstructByName(&kNamed, false);
    ASSERT_NE(pMsg, nullptr);
    EXPECT_EQ(static_cast<Ping*>(pMsg)->m_iValue, 5);
    delete pMsg;
    EXPECT_EQ(kFactory.ConstructByName(&kNamed, false), nullptr);
}
