// The platform server's scenario: who may log in, the ids the servers hand
// out, the regions with their scenes, the world time and the ports. It is a
// file in the core's configuration format, every entry ending with ';':
//
//   MASTERLOGINPORT   = 0;                  # 0 takes a free port
//   SERVERMANAGERPORT = 0;
//   SERVERMANAGERID   = 1;                  # 1..19
//   GAMEBASEID        = 1;
//   COMMUNITYID       = 1;
//   WORLDTIME         = 43200;              # seconds
//   ACCOUNTS          = "alice", 1001,      # name, account id; repeated
//                       "bob", 1002;
//   REGIONS           = 1, 7, "Plaza", "scene/plaza.scn";  # instance, region id, name, scene file
//   SCENEOBJECTS      = 11, 0, 5,           # entity id, player, value; repeated
//                       12, 1001, 6;
//   PLAYERS           = 5, 1001, "Bob",     # player id, account id (0: nobody's), name,
//                       12, 1, 0, 0,        #   level, gender, job (0 a player, else a robot), GM right,
//                       500, 70, 9,         #   money, game money, match id; repeated
//                       7, 0, "Ann", 3, 2, 0, 0, 10, 0, 0;
//
//   ITEMBAGS          = 1001, 0, 24,        # account id, bag, open slots (0..65535); an
//                       1002, 0, 16;        #   account's bags go 0, 1, 2, ... in order
//   ITEMS             = 1001, 0, 0, 1001, 3,  # account id, bag, slot (below the open
//                       1001, 0, 5, 2001, 1;  #   slots), item type id, count (1..); repeated
//   ITEMCHUNK         = 2;                  # records in one item list: 1..255 (255)
//
// The master login answers a connected client at once under a free account
// unless the login exchange is on:
//
//   LOGINEXCHANGE     = 1;                  # 0 (default) the answer at once;
//                                           # 1 the exchange; 2 it never answers
//                                           # the login; 3 it closes without a result
//   ACCOUNTS          = "alice", 1001, "secret", 1,  # with the exchange: name, id,
//                       "bob", 1002, "pw", 4;        #   password, state; repeated
//   GAMEBASES         = 3, 0, 7, 0;         # the list an accepted login gets:
//                                           #   gamebase id (0..65535), value; at most 255
//   MINIMUMVERSION    = 65548;              # a lower login version is refused
//   LOGINREFUSALREASON = 8;                 # the disconnect reason after a refusal (0..15, default 0)
//
// With the exchange the master login reads the login (account, password,
// version, machine identifier; each is recorded) and answers with a result:
// 2 for an unknown account, 3 for a wrong password, 5 for a version below the
// minimum, else by the account's state: 1 accepts, any other state
// (0..255) is refused as a locked account (4). An accepted login gets the
// result with the account id as identity key and account id, the identity
// {account id} and the gamebase list; its selection of a listed id brings
// the server manager's address with a fresh login code. Any other result is
// followed by a disconnect request with the refusal reason, and the
// connection closes a second later.
//
// Scene objects are plain game objects (type 249). Players are player
// objects in every region's scene map: type 1 under their player id, with
// the client's 78 player elements; the region's own sync rules clamp their
// values. The gamebase sends an admitted client the player data of the
// player of its account, when there is one.
//
// The community server's relation service takes each account's lists and the
// values its friends see, by account; its messages name the accounts'
// players by player id (an account that plays nobody by its own id), and a
// relation key is that id plus 16777216. All three are optional:
//
//   FRIENDS           = 1001, 1002;         # account, an account on its friend list; repeated
//   BLACKLIST         = 1001, 1003;         # account, an account on its black list; repeated
//   FRIENDDETAILS     = 1002, 1, 2, 3, 40, 5, 1, 8, 0;
//                       # account, values 1 to 5 (5: -128..127), sex, value 8, mark (0/1);
//                       # without a line, value 4 (the level) is the account's player's level
//
// A friend request to a player in the lobby waits for his room (his room's
// friend system asks for its list), and every request ends exactly once: when
// the player asked answers, when either player logs out or loses his
// community link, or at once when the two ask each other (then both are
// friends and neither is asked). A request is shown at most once in each
// room visit of the player asked; one left unanswered is shown again in his
// next room. Asking again while a request is open asks nothing new.
//
// Its result codes: an add is answered 0 (taken) or 2 (no such player, or
// the sender itself); the outcome of a friend add follows as a confirmation,
// 0 (friends now; the asked player accepted, or asked back), 1 (the asked
// player declined), 4 (the player is not logged in, or logged out or lost his
// link before he answered; the client tells a failed add), 5 (already a
// friend) or 6 (the sender is on the asked player's black list, from the
// scenario or added in play, and nobody was asked; the client has no text
// of its own for it and tells a failed add). A black add of a player whose
// request to the sender is open ends that request with 6. A delete answers 0
// or 3 (not on the sender's list).
//
// The region's item side (message system 1) keeps each account's package:
// its bags (the size list may name several) and records. The room's bag
// window shows one bag, the last the size list names, and is redrawn when
// bag 0 changes; the install's sample items all lie in bag 0, so an account
// whose items the player should see has bag 0 alone (more bags serve the
// tests of the package's edges). The item type's bag must be the bag its
// item information names; the server reads the install's "items",
// "item_text" and "matchlist" tables ("table/") when the scenario has
// bags, and a record whose type those tables lack, or lay in another bag,
// is refused naming the file and the line. A content
// request gets the size list, then the records in item lists of at most
// ITEMCHUNK records, chunks 0, 1, ... (one empty chunk 0 without records).
// The server decides every request of the account behind the sending stub,
// whatever the client checked; a refusal answers one of these results:
//
//   1  the slot holds no record (use, award, drop, move source)
//   2  a requirement is not met: the item's kind (1 or 3; 3 for an award),
//      gender rule, job or minimum level against the player object's
//      values, an award whose leave-word is empty or spaces alone, a use
//      whose gold would take the game money past its range, a move across
//      bags, onto a slot at or beyond the open slots, onto itself or in a
//      bag the account lacks
//   4  the item's app list holds neither 0 nor the app of the player's match
//   5  not usable now: the account has no player object, or its match has
//      no row in the match table
//
// A use or an award taken lowers the record's count by one (a slot update
// before the result), the last one empties the slot (a slot removal). A
// use pays the item's gold (cell 17 of "items": an award item's exchange,
// a gift bag's content) into the account's game money (the award box's
// 金币); an award records its leave-word (logged) and pays nothing. A drop
// removes the whole record; a move or a swap within one bag is applied
// before its result.
//
// A granted item (Server::GrantItem, or "grant <account> <type> <count>"
// on the program's standard input) joins the account's record of the type,
// else the first free open slot of the type's bag, and reaches a connected
// client as a slot update (the bag window shows it in that slot) and a
// notice of kind 0 (a fading line in the room names the item and count).
//
// The bank takes the accounts' balances and the digests of their bank
// passwords (32 lowercase hexadecimal digits of the MD5 of the password;
// the password itself is never stored). Optional:
//
//   BANKS             = 1001, 300, 20, "d41d8cd98f00b204e9800998ecf8427e";
//                       # account, bank money, bank game money, digest; repeated
//
// The bank acts for an account that has a bank entry and a player, with the
// install's bank table ("table/bank.tab"). It repeats the client's checks
// with the client's result codes and adds its own: a wrong digest (5 for a
// withdrawal, 6 for a transfer), 4 a receiver that is no player with a bank
// (transfer), 1 a wrong old digest (password change), 8 (save, withdraw) and
// 9 (transfer) a balance that would pass the 32-bit range. Amounts above the
// signed 32-bit range count as out of range (3).
//
// The gamebase's rooms. Both entries are optional:
//
//   ROOMSTATES        = 8, 1, 9, 3;         # region id, state (0..65535); repeated,
//                                           #   at most 1365 pairs (one message)
//   ENTERRESULTS      = 8, 0, 9, 3;         # region id, the answer to an entry
//                                           #   request (0 admits, 1..21 refuse); repeated
//
// An admitted client gets the room states (the middleware's message 489: a
// 16-bit count, then 32-bit region id and 16-bit state pairs) right after
// its player data. Without ENTERRESULTS the gamebase sends the first
// region's address and the community's at once, as the older scenarios
// expect; with them a region's address comes only for an admitted entry
// request (the community's after the first; a client learns its client id,
// which the community's identity carries, from a region's address):
// SPRMSG_ENTER_REGION
// naming the player of the sending client's account and that account gets
// SPRMSG_ENTER_REGION_RESULT with the room's answer (2, "no such room", for
// a room ENTERRESULTS lacks) and, for 0, the address of the REGIONS entry
// with that region id (a room admitted by 0 must be one). A request naming
// another player or account is recorded and not answered. Every region
// records the SPRMSG_LEAVE_REGION it receives, the room's game messages
// (SMCMSG_GAME_COMMON), answering none, and match entry requests
// (SMCMSG_ENTER_REQUEST), answered as Matches.h says. Every player of PLAYERS is in every region: a
// second player besides the user's is another PLAYERS entry (account 0 when
// nobody plays it). What an account owns is one record for the whole server
// (its purse, Players.h): its player's money and game money, its bank
// balances, its bags and its score records read the same in every region,
// whichever region changed them.
//
// The region's score records, served through its score map (one container
// per account and app, its player the account's PLAYERS entry). Optional:
//
//   SCORES            = 1001, 1, 500, 20, 10, 6, 3, 0;
//                       # account, app, score, app money, rounds, won, lost,
//                       #   status (0..255); drawn = rounds - won - lost; repeated
//
// The region's match requests, decided with the install's "matchlist" and
// "app" tables, are described in Matches.h.
//
// The region's card desk ("high card" over three rounds against a second
// player the server plays, CardDesk.h), optional; it needs two PLAYERS:
//
//   CARDDESK          = 33;                 # the seed of its shuffles (0..2147483647)
//
// The user is the client that asks a desk of a match to start (code 103)
// after taking a seat there; the second player is the first PLAYERS entry
// that is not the user's own player. The first deal of a server follows
// from the seed alone: seed 33 deals the user [3,9,11] and the second
// player [4,7,9] (the user's cards played in that order win 2 rounds and
// lose 1), seed 7 [7,8,10] and [3,11,13].
//
// Labels are not case sensitive. A missing or malformed entry is refused with
// a message that names the file and the line.
//
// The chat side (system 105, Chat.h) takes three optional keys:
//
//   NOSPEAK           = 1002;               # accounts under a no-speak flag; repeated
//   ROBOTTALKLEVEL    = 5;                  # the GM right that may speak as a robot (1)
//   UNREAD            = 1001, 7, "a", "b", 0;  # account, record id, two texts, value; repeated
//
// A private line is answered 0 (relayed to receiver and sender as a
// delivery, sender first), 2 (the receiver is not connected), 3 (the sender
// is under the no-speak flag), 5 (the receiver holds the sender on his black
// list, the scenario's or one added in play: nothing relayed, connected or
// not) or 1 (the sender field is not the stub's player: nothing relayed).
// Channel lines (0 general, 5 region) go to every
// connected player, desk lines to the players of the speaker's desk; both
// are answered 0, 2 (a line less than a second after the account's last
// accepted one of the same server, as the client's own flood timer holds)
// or 1 (refused: no-speak, or a speaker id the sender may not use). A
// NOSPEAK account's player carries the no-speak effect (kind 1), which the
// client checks before it sends. A speaker line repeats the client's cost
// walk over the install's "chat" table: 1 an item is missing, 2 too little
// game money, 4 refused (no-speak, or a speaker id the sender may not use);
// on 0 one item of the deciding row is taken and every player of the
// region hears the line (kind 0). A speaker id other than the sender's own
// passes only for a robot (job not 0) from an account whose GM right
// reaches ROBOTTALKLEVEL. The unread records of an account are listed to
// its client when it connects to the community.
//
// The gamebase's game-master side (system 112, GM.h), optional:
//
//   GMCOMMANDS        = 1, "sy", 1,         # command index (1..35), word, least GM right;
//                       2, "lie", 1;        #   repeated, each index once
//
// A command request of an index GMCOMMANDS lists, from an account whose
// player's GM right reaches the level, is echoed in an answer (an ACK
// line "<word> <arguments>"), and "sy" sends its arguments to every client
// of the gamebase as a system speaker line (kind 1); any other request is
// answered "refused: <index>" and does nothing. Petitions and chat lines
// to a game master are answered 0; the server's owner pushes a game
// master's replies and resolved petitions (GMService).
//
// The market (system 7) and the rewards (system 8), Market.h. All four keys
// are optional; GOODS and REWARDS need ITEMBAGS, as what they hand out goes
// into the bags:
//
//   GOODS             = 1, 3, -1,           # goods on sale: goods id (a row of the install's
//                       4, 0, 5;            #   "goods" table), flags (0..255: 1 hot, 2 new),
//                                           #   stock (-1 no limit, else 0..); repeated
//   GOODSPRICES       = 1, 3;               # goods id (in GOODS, not paid with items), unit
//                                           #   price (0..); else the table's
//   VIPS              = 1001, 3600;         # account (plays a PLAYERS player), VIP time left
//                                           #   (1..): its player is a VIP (buff slot 0, kind 1)
//                                           #   for the market and the matches (a registration
//                                           #   costs the VIP fee and tickets, a kick no prop)
//   REWARDS           = 1001, 1, 0;         # account (with bags), reward id (a row of the
//                                           #   install's "reward" table), value; repeated
//
// The server checks at start that every goods of GOODS has a row, that what
// it delivers and what a combination costs are items with information and
// counts of 1 or more, and that a goods paid with money or game money has a
// unit price of 0 or more (the second number of its first normal price
// pair), and that a combination has a VIP list of its own; a reward's
// items (its twelfth text, "id:count;...", pairs with an id or a count
// below 1 left out) likewise. A fault names the scenario's file and line.
//
// The community sends the goods list (id and flags of every GOODS entry)
// to each client that connects, unasked, and again on request. The region
// answers MARKETMSG_BUY with MARKETMSG_BUYRESULT (the goods id and the
// count as asked) and repeats every check of the client's market window;
// a refusal moves nothing:
//
//   0  bought: the price is taken (money for pay type 0, the items of the
//      cost list for 2, game money otherwise): what the market's boxes
//      show, the normal unit price for everyone, a VIP's own cost list for
//      a combination,
//      count x each delivered item goes into the bag, the stock falls
//   1  the stock holds fewer than the count
//   2  the goods is not on sale (not in GOODS)
//   3  a count outside 1..99
//   4  too little money; 5 too little game money
//   6  too few of an item the combination costs
//   7  the account has no player object
//   8  the bags have no room for what is delivered
//
// A reward (REWARDS once the account's client has had its item content,
// Server::GrantReward, or "reward <account> <reward id> <value>" on the
// program's standard input) puts the row's items into the bags, all or
// none, and sends REWARDMSG_REWARD with the id and the value.
//
// The community's mail side (system 108, Mail.h) keeps one mailbox per
// account that plays a player; a box is empty unless MAILS fills it:
//
//   MAILS             = 1002, 7, 5, "Ann", "Hi", "text", "2026-12-1 9:0:0",
//                       0, "", 1001, 2, 100;
//                       # box account, mail id (1..), sender player id, sender
//                       #   name, subject, text, send time, read (0/1), read
//                       #   time, item type id, item count (0..), money (0..);
//                       #   texts at most 1023 bytes; repeated
//
// New mails take the ids above the largest given. An open answers 1 and the
// box's records without their texts (a read brings the text), as many as one
// message of 8192 bytes holds; the unread count counts its records not yet
// read. The client's checks are conveniences: the server repeats each with
// the install's "mail" table (row 1) and item information against the
// sender's player object, and answers a send
//
//   1  sent: postage (column 1, or column 2 with money or items) and the
//      money leave the sender's game money, the items its package; the mail
//      carries the sender's id and name of the stub's player (never the
//      record's) and the server's time, and a connected receiver gets it at
//      once (CCmCtMailSysMsg_RecvedNewMail)
//   2  the receiver is the sender
//   3  no player of that name (an account's), or an empty name
//   4  the game money does not cover postage and money
//   5  the GM right for items (column 6)
//   6  the receiver holds the sender on his black list (nothing moves), or
//      the form: an empty or too long subject (column 17) or text (column
//      18), nothing to send, the send right (columns 3-5), money outside
//      columns 13-14 or the money right (columns 9-11), a negative amount,
//      the level or VIP kind for items (columns 7-8), an item id of 0, an
//      item type without information or whose give flag is 0
//   7  fewer items held than attached, or no player object for the sender
//
// Read, delete and take answer 1, or 0 for a mail id that is not in the
// sender's own box (another account's mail included). A read marks the mail
// read with the server's time and returns the whole record; a take moves
// money and items to the taker's player object and package and zeroes the
// record's attachment, answering 2 when nothing is attached and 3 when the
// money would pass the 32-bit range or the bag cannot hold the items (then
// nothing moves). Money and items are those of the region the account's
// client is in (the first region while it is in none).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platformserver
{
struct Account
{
    std::string sName;
    int iID = 0;
    // With the login exchange only.
    std::string sPassword;
    int iState = 1;
};

// How the master login answers a connected client.
enum LoginMode
{
    LOGIN_AT_ONCE = 0,
    LOGIN_EXCHANGE = 1,
    LOGIN_SILENT = 2,
    LOGIN_CLOSE = 3,
};

struct ListedGamebase
{
    int iID = 0;    // 0..65535
    int iValue = 0; // sent as 32 bits
};

struct Region
{
    int iInstance = 0; // the region's stub id in the server manager
    int iID = 0;
    std::string sName;
    std::string sSceneFile;
};

struct SceneObject
{
    int iEntityID = 0; // 1..0xFFFFFF
    int iPlayer = 0;
    int iValue = 0;
};

struct ScenarioPlayer
{
    int iPlayerID = 0;  // 1..0xFFFFFF, the entity id too
    int iAccountID = 0; // 0: no account plays it
    std::string sName;  // 1..1023 bytes
    int iLevel = 0;     // 0..65535 (the player data's width)
    int iGender = 0;    // 0..65535
    int iJob = 0;
    int iGMRight = 0;
    int iMoney = 0;
    int iGameMoney = 0;
    int iMatchID = 0;
};

enum
{
    RELATION_RESULT_DONE = 0,
    RELATION_RESULT_DECLINED = 1,
    RELATION_RESULT_UNKNOWN = 2,
    RELATION_RESULT_ABSENT = 3,
    RELATION_RESULT_OFFLINE = 4,
    RELATION_RESULT_ALREADY = 5,
    RELATION_RESULT_BLACK = 6,
};

struct ScenarioBank
{
    int iAccount = 0;
    int iMoney = 0;
    int iGameMoney = 0;
    std::string sDigest;
};

// What an account's friends see of it: values 1 to 5, sex, value 8, mark.
struct FriendDetails
{
    int iAccount = 0;
    int aiValues[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

struct ItemBag
{
    int iAccountID = 0;
    int iBag = 0;       // 0..254
    int iOpenSlots = 0; // 0..65535
};

struct ScenarioItem
{
    int iLine = 0; // where the record stands in the scenario
    int iAccountID = 0;
    int iBag = 0;
    int iSlot = 0;
    int iTID = 0;
    int iCount = 0;
};

// A room's state or entry answer.
struct RoomValue
{
    int iRegionID = 0;
    int iValue = 0;
};

// An unread private record the community lists to the account's client.
struct ScenarioUnread
{
    int iAccount = 0;
    int iID = 0;
    std::string sFirst;
    std::string sSecond;
    int iValue = 0;
};

// A game-master command the gamebase takes: its index on the wire, its
// word and the least GM right that may use it.
struct ScenarioGMCommand
{
    int iIndex = 0; // 1..35
    std::string sWord;
    int iLevel = 0;
};

// A score record of an account in one app.
struct ScenarioScore
{
    int iAccountID = 0;
    int iAppID = 0;
    int iScore = 0;
    int iAppMoney = 0;
    int iRounds = 0;
    int iWinRounds = 0;
    int iLoseRounds = 0;
    int iStatus = 0;
};

// A goods on sale, its price set by the scenario (-1: the table's).
struct ScenarioGoods
{
    int iLine = 0;
    int iGoodsID = 0;
    int iFlags = 0;
    int iStock = -1;    // -1: no limit
    int iPrice = -1;    // everyone's, VIP or not
    int iPriceLine = 0; // the GOODSPRICES entry's
};

// A VIP player's account and its VIP time left.
struct ScenarioVip
{
    int iAccountID = 0;
    int iTimeLeft = 0;
};

// A reward the account gets once its client has its item content.
struct ScenarioReward
{
    int iLine = 0;
    int iAccountID = 0;
    int iRewardID = 0;
    int iValue = 0;
};

// A mail in an account's box.
struct ScenarioMail
{
    int iAccount = 0;
    int iMailID = 0;
    int iSenderID = 0;
    std::string sSender;
    std::string sSubject;
    std::string sText;
    std::string sSendTime;
    bool bRead = false;
    std::string sReadTime;
    int iItemID = 0;
    int iItemCount = 0;
    int iMoney = 0;
};

struct Scenario
{
    std::string sFile; // the name the scenario was read under
    int iMasterLoginPort = 0;
    int iServerManagerPort = 0;
    int iServerManagerID = 1;
    int iGamebaseID = 1;
    int iCommunityID = 1;
    int iWorldTime = 0;
    int iLoginMode = LOGIN_AT_ONCE;
    int iMinimumVersion = 0; // 0: none
    int iRefusalReason = 0;
    std::vector<Account> kAccounts;
    std::vector<ListedGamebase> kGamebases;
    std::vector<Region> kRegions;
    std::vector<SceneObject> kSceneObjects;
    std::vector<ScenarioPlayer> kPlayers;
    // (account, listed account)
    std::vector<std::pair<int, int>> kFriends;
    std::vector<std::pair<int, int>> kBlackList;
    std::vector<FriendDetails> kFriendDetails;
    std::vector<ItemBag> kItemBags;
    std::vector<ScenarioItem> kItems;
    int iItemChunk = 255;
    std::vector<ScenarioBank> kBanks;
    std::vector<RoomValue> kRoomStates;
    std::vector<RoomValue> kEnterResults;
    // Chat (Chat.h): accounts under a no-speak flag, the GM right that may
    // speak as a robot, the unread private records.
    std::vector<int> kNoSpeak;
    int iRobotTalkLevel = 1;
    std::vector<ScenarioUnread> kUnread;
    // The gamebase's game-master commands (GM.h).
    std::vector<ScenarioGMCommand> kGMCommands;
    std::vector<ScenarioScore> kScores;
    // The market and the rewards (Market.h).
    std::vector<ScenarioGoods> kGoods;
    std::vector<ScenarioVip> kVips;
    std::vector<ScenarioReward> kRewards;
    // The mailboxes (Mail.h).
    std::vector<ScenarioMail> kMails;
    // The card desk (CardDesk.h): on with CARDDESK, shuffled from the seed.
    bool bCardDesk = false;
    uint32_t uCardSeed = 0;
};

// Reads a scenario file; on failure sError is "<file>:<line>: <what>" (line 0
// when the file itself cannot be read).
bool LoadScenario(const std::string& sPath, Scenario& kOut, std::string& sError);
// The same for text that stands for a file named sName.
bool ParseScenario(const std::string& sText, const std::string& sName, Scenario& kOut, std::string& sError);
} // namespace platformserver
