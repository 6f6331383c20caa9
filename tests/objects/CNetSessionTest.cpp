/*
 * Checks the player list and event sending of a network session. Players sit in a linked list with
 * a cursor and a mode, which lookups must leave as they were. Without a session interface
 * attached, the session falls back to local play: the first player is the local one and events
 * count as sent. With one attached, events are passed on and failures come back to the caller.
 */
#include "objects/CNetSession.h"

#include "core/KeywordTable.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// A list of the first count letters, with its nodes kept by index so that a case can name them.
// The list stores pointers into items, so a Letters must stay where it was built: the nodes of a
// copy would not refer to the copy's letters.
struct Letters
{
    CCursorList list;
    CCursorList::Node* nodes[4] = {};
    char items[4] = {'a', 'b', 'c', 'd'};

    explicit Letters(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            nodes[i] = list.append(&items[i]);
        }
    }
    std::string forward() const
    {
        std::string text;
        for (CCursorList::Node* n = list.head(); n != nullptr; n = n->next)
        {
            text += *static_cast<char*>(n->item);
        }
        return text;
    }
    // Walks the previous links from the tail, which the forward walk does not touch.
    std::string backward() const
    {
        std::string text;
        for (CCursorList::Node* n = list.tail(); n != nullptr; n = n->previous)
        {
            text += *static_cast<char*>(n->item);
        }
        return text;
    }
};
} // namespace

TEST(CCursorList, MovesANodeBeforeAnother)
{
    // Covers the moves that change nothing, a list of one, and moves that replace the head or the
    // tail, where the list's own end pointers must follow. For instance {4, 3, 1} takes d from the
    // tail and puts it before b: "adbc".
    const struct
    {
        int count, node, before; // -1: to the tail
        const char* result;
    } cases[] = {
        {3, 0, 1, "abc"},                    // already there
        {3, 2, -1, "abc"},                   // the tail to the tail
        {1, 0, -1, "a"},   {3, 2, 0, "cab"}, // the tail becomes the head
        {3, 0, -1, "bca"}, {4, 0, 3, "bcad"}, {4, 3, 1, "adbc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.result);
        Letters letters(c.count);
        letters.list.moveBefore(letters.nodes[c.node],
                                c.before < 0 ? nullptr : letters.nodes[c.before]);
        EXPECT_EQ(letters.forward(), c.result);
        // A move that mended just the next links would pass the forward check; reading backward
        // must give the exact reverse.
        std::string reversed(c.result);
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(letters.backward(), reversed);
    }
}

TEST(CNetSession, FindsPlayersWithoutMovingTheCursor)
{
    CNetSession session;
    CSessionPlayer one{nullptr, 11, 0.2f};
    CSessionPlayer two{nullptr, 22, 0.4f};
    session.players.append(&one);
    CCursorList::Node* second = session.players.append(&two);
    session.players.setCursor(second);
    // An arbitrary mark: the search must leave both the cursor and the mode as set here, whether
    // it finds a player or not.
    session.players.setMode(5);
    EXPECT_EQ(session.findPlayer(22), &two);
    // The node found is kept apart from the cursor, so a caller can reach it without disturbing an
    // iteration in progress.
    EXPECT_EQ(session.lastFound, second);
    EXPECT_EQ(session.findPlayer(33), nullptr);
    EXPECT_EQ(session.players.getCursor(), second);
    EXPECT_EQ(session.players.getMode(), 5);
}

TEST(CNetSession, WithoutASessionTheFirstPlayerIsLocalAndEventsSucceed)
{
    CNetSession session;
    EXPECT_EQ(session.getLocalPlayer(), nullptr);
    CSessionPlayer one{nullptr, 11, 0.2f};
    session.players.append(&one);
    EXPECT_EQ(session.getLocalPlayer(), &one);
    // Zero, although the player's own entry says 0.2: without a session there is no delay to make
    // up for.
    EXPECT_EQ(session.getLocalPlayerDelay(), 0.0f);
    const uint8_t data[8] = {};
    EXPECT_EQ(session.sendEvent(0x2a49, data, 8, 0), 0);
    // The free function must also answer 0 when there is no session, so callers need not check for
    // a network game first.
    EXPECT_EQ(sendSessionEvent(0x2a49, data, 8), 0);
}

TEST(CNetSession, ForwardsEventsAndTheirFailures)
{
    // Stands in for the network: it notes the code and size of what it is given and answers with a
    // result that the case can set.
    class CRecordingSession : public CSessionInterface
    {
      public:
        CObjectHeader* getLocalPlayerObject(uint32_t&) override { return nullptr; }
        int32_t send(uint16_t code, const void*, int32_t size, uint32_t) override
        {
            sent.push_back({code, size});
            return result;
        }
        std::vector<std::pair<uint16_t, int32_t>> sent;
        int32_t result = 21;
    };
    CRecordingSession link;
    CNetSession session;
    session.session = &link;
    const uint8_t data[21] = {};
    // The link answers 21, but the caller gets 0: a result that is not negative is turned into
    // plain success, while -1 below comes through as it is.
    EXPECT_EQ(session.sendEvent(0x5e49, data, 21, 0), 0);
    link.result = -1;
    EXPECT_EQ(session.sendEvent(0x3649, data, 17, 0), -1);
    // The refused event is listed too, because it reached the link before the failure came back.
    const std::vector<std::pair<uint16_t, int32_t>> expected = {{0x5e49, 21}, {0x3649, 17}};
    EXPECT_EQ(link.sent, expected);
}

TEST(CNetSession, HashesTheNetworkConfigurationKeywords)
{
    const KeywordEntry* entry = nullptr;
    // find() hands the entry back through its second argument; the assertion ends the test before
    // a null entry could be read.
    ASSERT_TRUE(gNetConfigKeywords.find("offset_drift_constant", entry));
    EXPECT_EQ(entry->code, 15);
    ASSERT_TRUE(gNetConfigKeywords.find("Timeout", entry));
    EXPECT_EQ(entry->code, 4);
}
