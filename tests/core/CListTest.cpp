/*
 * Exercises two linked lists that hold pointers to the caller's ints and walk them with a cursor
 * kept in the list itself. Each test edits a list, then reads it back through a full walk, which
 * also moves that cursor. Appending after a removal shows that the tail was kept right, since a
 * stale one would lose the new item.
 */
#include "core/CList.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

template <typename List> std::vector<int> itemsOf(List& list)
{
    std::vector<int> items;
    // A null item ends the walk, so a list must not hold null pointers here. The cursor is left on
    // the last node, not past it.
    for (int* item = list.first(); item != nullptr; item = list.next())
    {
        items.push_back(*item);
    }
    return items;
}

} // namespace

TEST(CList, NextAtTheLastNodeStaysThere)
{
    int values[] = {1, 2, 3};
    CList<int> list;
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.next(), nullptr);
    for (int& value : values)
    {
        list.append(&value);
    }
    EXPECT_EQ(itemsOf(list), (std::vector<int>{1, 2, 3}));
    // The walk above stopped on 3, and asking again must neither wrap round nor restart.
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.next(), nullptr);
    list.removeAll();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.first(), nullptr);
    list.append(&values[1]);
    EXPECT_EQ(itemsOf(list), (std::vector<int>{2}));
}

// A removal leaves the cursor on the successor, so a walk that removes goes on with current().
TEST(CList, RemoveUnlinksTheFirstMatch)
{
    int values[] = {1, 2, 3};
    CList<int> list;
    // The same address goes in twice, so 1, 2, 3, 2 must lose just its first 2.
    for (int* item : {&values[0], &values[1], &values[2], &values[1]})
    {
        list.append(item);
    }
    bool found = false;
    list.remove(&values[1], &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(list.current(), &values[2]);
    EXPECT_EQ(itemsOf(list), (std::vector<int>{1, 3, 2}));

    list.remove(&values[1], &found); // the tail: its predecessor becomes the tail
    list.append(&values[0]);
    EXPECT_EQ(itemsOf(list), (std::vector<int>{1, 3, 1}));

    int absent = 9;
    // found is still true from the earlier removals, so a miss has to write false. The failed
    // search also leaves no current item.
    list.remove(&absent, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(list.current(), nullptr);
    EXPECT_EQ(list.next(), nullptr);

    CList<int> single;
    single.append(&values[0]);
    single.remove(&values[0]);
    EXPECT_TRUE(single.isEmpty());
    EXPECT_EQ(single.current(), nullptr);
    single.append(&values[2]);
    EXPECT_EQ(itemsOf(single), (std::vector<int>{3}));
    single.clear();
    EXPECT_EQ(single.first(), nullptr);
}

TEST(CPtrList, RemoveCurrentMovesTheCursorBack)
{
    int values[] = {1, 2, 3, 4};
    CPtrList<int> list;
    EXPECT_FALSE(list.removeCurrent());
    list.append(&values[1]);
    list.append(&values[2]);
    // Goes before 2 and 3 without disturbing the tail, so the 4 appended next still lands last.
    list.pushFront(&values[0]);
    list.append(&values[3]);
    EXPECT_EQ(itemsOf(list), (std::vector<int>{1, 2, 3, 4}));

    // Remove 3: the cursor goes back to 2, so the walk goes on with 4.
    list.first();
    list.next();
    list.next();
    EXPECT_TRUE(list.removeCurrent());
    EXPECT_EQ(*list.next(), 4);
    // Remove the tail, then the head: the cursor goes to the new head.
    EXPECT_TRUE(list.removeCurrent());
    list.first();
    EXPECT_TRUE(list.removeCurrent());
    EXPECT_EQ(itemsOf(list), (std::vector<int>{2}));
    list.append(&values[3]);
    EXPECT_EQ(itemsOf(list), (std::vector<int>{2, 4}));
}

TEST(CPtrList, RemovingTheOnlyNodeEmptiesTheList)
{
    int value = 7;
    CPtrList<int> list;
    list.pushFront(&value);
    // No first() call is needed: pushing onto an empty list already sets the cursor.
    EXPECT_TRUE(list.removeCurrent());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_FALSE(list.removeCurrent());
    list.append(&value);
    EXPECT_EQ(itemsOf(list), (std::vector<int>{7}));
}
