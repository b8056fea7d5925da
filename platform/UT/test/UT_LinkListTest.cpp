/*
 * Checks the linked list whose nodes carry their own links, and the template form that wraps
 * values in nodes. Counted nodes keep theLiveNodes up to date, which lets a test tell a node that
 * was merely unlinked or stashed from one that was deleted. The forward and backward helpers
 * follow different links, so a removal that mends one direction alone shows up. The counter is
 * shared, so tests that use it reset it first.
 */
#include "UT_LinkList.h"
#include "UT_LinkListT.h"
#include "UT_RefArray.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

int theLiveNodes = 0;

class Counted : public UT_LinkNode
{
public:
    explicit Counted(int v) : myValue(v) { ++theLiveNodes; }
    // The destructor lowers the count for copies as well, so copying has to raise it or the total
    // would drift below zero.
    Counted(const Counted &src) : UT_LinkNode(src), myValue(src.myValue) { ++theLiveNodes; }
    // The list deletes nodes through the base type, so the count is right only if this destructor
    // is reached virtually.
    ~Counted() override { --theLiveNodes; }
    const char *className() const override { return "Counted"; }
    int myValue;
};

// The cast is unchecked: the list may hold nothing but Counted nodes.
std::vector<int>
forward(const UT_LinkList &list)
{
    std::vector<int> out;
    for (UT_LinkNode *n = list.head(); n; n = n->next())
        out.push_back(static_cast<Counted *>(n)->myValue);
    return out;
}

std::vector<int>
backward(const UT_LinkList &list)
{
    std::vector<int> out;
    for (UT_LinkNode *n = list.tail(); n; n = n->prev())
        out.push_back(static_cast<Counted *>(n)->myValue);
    return out;
}

TEST(UT_LinkList, AppendDestroyAndClear)
{
    theLiveNodes = 0;
    {
        UT_LinkList list;
        EXPECT_TRUE(list.isEmpty());
        std::vector<Counted *> nodes;
        for (int i = 0; i < 5; ++i)
        {
            nodes.push_back(new Counted(i));
            list.append(nodes.back());
        }
        EXPECT_EQ(list.length(), 5);
        EXPECT_EQ(forward(list), (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(backward(list), (std::vector<int>{4, 3, 2, 1, 0}));

        // Destroy the middle, the head and the tail.
        list.destroy(nodes[2]);
        list.destroy(nodes[0]);
        list.destroy(nodes[4]);
        EXPECT_EQ(theLiveNodes, 2);
        EXPECT_EQ(forward(list), (std::vector<int>{1, 3}));
        EXPECT_EQ(backward(list), (std::vector<int>{3, 1}));

        // A removed node is the caller's; it can join another list.
        UT_LinkList other;
        other.append(list.remove(nodes[1]));
        EXPECT_EQ(forward(list), (std::vector<int>{3}));
        EXPECT_EQ(forward(other), (std::vector<int>{1}));

        // Deletes node 3, the last one here. Node 1 now belongs to the other list and survives,
        // hence a live count of 1.
        list.clearActive();
        EXPECT_TRUE(list.isEmpty());
        EXPECT_EQ(list.head(), nullptr);
        EXPECT_EQ(list.tail(), nullptr);
        EXPECT_EQ(theLiveNodes, 1);
    }
    EXPECT_EQ(theLiveNodes, 0);
}

TEST(UT_LinkList, StashKeepsNodesUntilCleared)
{
    theLiveNodes = 0;
    {
        UT_LinkList list;
        Counted *a = new Counted(1), *b = new Counted(2), *c = new Counted(3);
        list.append(a);
        list.append(b);
        list.append(c);
        // Stashing takes a node out of the active chain without deleting it, so all three stay
        // alive.
        list.stash(b);
        list.stash(a);
        EXPECT_EQ(forward(list), (std::vector<int>{3}));
        EXPECT_EQ(list.stashedLength(), 2);
        EXPECT_EQ(theLiveNodes, 3);

        // Reuse the last stashed node.
        UT_LinkNode *reused = list.unstash();
        // The stash is last in, first out: b went in before a, so a comes back first.
        EXPECT_EQ(reused, a);
        list.append(reused);
        EXPECT_EQ(forward(list), (std::vector<int>{3, 1}));

        list.clearStashed();
        EXPECT_EQ(list.stashedLength(), 0);
        // Just b was still stashed; a and c are active and must not be touched.
        EXPECT_EQ(theLiveNodes, 2);
        // Leaves a active and c stashed, so the destructor has one node of both kinds to delete.
        list.stash(c);
        // The destructor deletes active and stashed nodes.
    }
    EXPECT_EQ(theLiveNodes, 0);
}

TEST(UT_LinkNode, NameAndCopiesAreUnlinked)
{
    UT_LinkNode plain;
    std::ostringstream os;
    plain.outTo(os);
    EXPECT_EQ(os.str(), "UT_LinkNode\n");

    theLiveNodes = 0;
    UT_LinkList list;
    Counted *a = new Counted(1);
    list.append(a);
    list.append(new Counted(2));
    // Had the links been copied, next would point at the second node although the copy is in no
    // list.
    Counted copy(*a);
    EXPECT_EQ(copy.next(), nullptr);
    EXPECT_EQ(copy.prev(), nullptr);
    std::ostringstream os2;
    // The printed name comes from the virtual className, so a derived node needs no outTo of its
    // own.
    a->outTo(os2);
    EXPECT_EQ(os2.str(), "Counted\n");
}

TEST(UT_LinkListT, ValuesCopiesAndArraysOfLists)
{
    UT_LinkListT<std::pair<int, int>> list;
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(list.append(std::make_pair(i, 10 * i)), nullptr);
    EXPECT_EQ(list.head()->getItem().second, 0);
    EXPECT_EQ(list.tail()->getItem().first, 3);

    UT_LinkListT<std::pair<int, int>> copy(list);
    // The copy must own separate nodes: this change to 99 may not reach it, and its first value
    // stays 0.
    list.head()->getItem().first = 99;
    std::vector<int> firsts;
    for (auto *n = copy.head(); n; n = n->next())
        firsts.push_back(n->getItem().first);
    EXPECT_EQ(firsts, (std::vector<int>{0, 1, 2, 3}));

    // Take the first value off, as a free list does.
    auto *first = list.head();
    // Read the value before destroy, which deletes the node holding it.
    const int taken = first->getItem().first;
    list.destroy(first);
    EXPECT_EQ(taken, 99);
    EXPECT_EQ(list.length(), 3);

    // Lists as elements of a growing array, moved bytewise on growth.
    UT_RefArray<UT_LinkListT<int>> lists;
    // List i gets i % 4 + 1 values: list 7 holds 70 to 73. A node that pointed back at its list
    // object would dangle after a bytewise move, and the checks below run after all growth is
    // done.
    for (int i = 0; i < 300; ++i)
    {
        lists.append(UT_LinkListT<int>());
        for (int j = 0; j <= i % 4; ++j)
            lists(i).append(i * 10 + j);
    }
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_EQ(lists(i).length(), i % 4 + 1);
        EXPECT_EQ(lists(i).tail()->getItem(), i * 10 + i % 4);
    }
}

} // namespace
