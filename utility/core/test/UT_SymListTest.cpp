/*
 * Exercises a linked list of named values kept in name order. Entries can be reached by name,
 * through references into the list, or as whole nodes that are detached and inserted again. Most
 * checks read the list back through its own traversal, so order and content are verified together.
 * Several tests pass in a name that is the node's own text, which ties the lifetime of that
 * pointer to the node.
 */
#include "UT_SymList.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Copies the name, so the collected list stays valid after nodes are deleted. The nonzero return
// keeps the traversal going.
int
collectNames(UT_Thing &, const char *name, void *data)
{
    static_cast<std::vector<std::string> *>(data)->push_back(name);
    return 1;
}

std::vector<std::string>
names(UT_SymList &list)
{
    std::vector<std::string> out;
    list.traverse(collectNames, &out);
    return out;
}

} // namespace

TEST(UT_SymList, KeepsNamesSortedAndUnique)
{
    UT_SymList list;
    // Starting at -1 shows that the call really wrote the flag, since it reports 0 or 1.
    int created = -1;
    list.findOrCreate("b", &created);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(list.insertEntry("a", 1), 1);
    EXPECT_EQ(list.insertEntry("c", 3), 1);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b", "c"}));

    UT_SymList::UT_Sym *a = list.findOrCreate("a", &created);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(a->getValue().asInt(), 1);
    // A return of 0 means no new node, but the value is still replaced: the lookup below finds 7,
    // not 1.
    EXPECT_EQ(list.insertEntry("a", 7), 0);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.entries(), 3);

    UT_Thing value;
    EXPECT_TRUE(list.findEntry("a", &value));
    EXPECT_EQ(value.asInt(), 7);
    // With a null value pointer findEntry only tests for presence.
    EXPECT_TRUE(list.findEntry("b", nullptr));
    EXPECT_FALSE(list.findEntry("bb", &value));
    EXPECT_FALSE(list.findEntry("", &value));

    // Bytes above 127 sort after ASCII, as strcmp orders them.
    list.insertEntry("\xe9t\xe9", 9);
    list.insertEntry("Z", 9);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Z", "a", "b", "c", "\xe9t\xe9"}));
}

TEST(UT_SymList, EntryReferencesAndStringReferences)
{
    UT_SymList list;
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.findEntry("x", nullptr));

    int created = -1;
    // The returned reference is the stored value itself, so assigning to it changes the list, as
    // the next lookup shows.
    list.getEntry("x", &created) = 42;
    EXPECT_EQ(created, 1);
    EXPECT_EQ(list.getEntry("x", &created).asInt(), 42);
    EXPECT_EQ(created, 0);

    // Two buffers with equal text but different addresses: both must yield the one pointer owned
    // by the list, so that equal names can be compared by address.
    std::string buf1 = "name", buf2 = "name";
    const char *ref = list.getStringReference(buf1.c_str(), &created);
    EXPECT_EQ(created, 1);
    EXPECT_NE(ref, buf1.c_str());
    EXPECT_EQ(list.getStringReference(buf2.c_str(), &created), ref);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(list.insertEntryAndGetReference("name", 5, &created), ref);
    EXPECT_EQ(created, 0);
    UT_Thing v;
    EXPECT_TRUE(list.findEntry("name", &v));
    EXPECT_EQ(v.asInt(), 5);
}

TEST(UT_SymList, DeleteWithTheNodesOwnName)
{
    UT_SymList list;
    list.insertEntry("a", 1);
    const char *ref = list.getStringReference("m", nullptr);
    list.insertEntry("z", 2);

    // The name handed in is the text of the node removed.
    EXPECT_EQ(list.deleteEntry(ref), 1);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "z"}));
    EXPECT_EQ(list.deleteEntry("m"), 0);
    EXPECT_EQ(list.deleteEntry("a"), 1);
    EXPECT_EQ(list.deleteEntry("z"), 1);
    EXPECT_TRUE(list.empty());
}

TEST(UT_SymList, MovedNodesAndEqualNames)
{
    UT_SymList list, other;
    list.insertEntry("a", 1);
    list.insertEntry("b", 2);
    list.insertEntry("c", 3);

    // The node leaves the list with its next pointer cleared. The caller then has to hand it to
    // insertSym or freeSym.
    UT_SymList::UT_Sym *first = list.removeFirstSym();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->getName(), "a");
    EXPECT_EQ(first->getNext(), nullptr);
    EXPECT_EQ(names(list), (std::vector<std::string>{"b", "c"}));
    list.insertSym(first);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b", "c"}));

    // insertSym may place a node before an equal name; deleteEntry removes
    // the whole run, even when given the text of the first of them.
    other.insertEntry("b", 20);
    // A detached node may go into a different list from the one it came from. This is how two
    // equal names come to stand side by side.
    list.insertSym(other.removeFirstSym());
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(other.removeFirstSym(), nullptr);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b", "b", "c"}));
    const char *b = list.getStringReference("b", nullptr);
    // Returns the number of nodes removed. The name is needed for comparing the second node,
    // although it is the text of the first.
    EXPECT_EQ(list.deleteEntry(b), 2);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "c"}));

    UT_SymList::freeSym(list.removeFirstSym());
    UT_SymList::UT_Sym *c = list.removeFirstSym();
    EXPECT_STREQ(c->getName(), "c");
    UT_SymList::freeSym(c);
    EXPECT_TRUE(list.empty());
}

TEST(UT_SymList, TraverseStopsAndMayDeleteTheCurrentNode)
{
    UT_SymList list;
    for (const char *n : {"a", "b", "c", "d"})
        list.insertEntry(n, 0);

    struct Visit
    {
        int calls = 0;
    } visit;
    auto stopAtSecond = [](UT_Thing &, const char *, void *data) -> int
    {
        // The first call compares 1 < 2 and continues, the second 2 < 2 and stops, so two of the
        // four nodes are visited and traverse returns false.
        return ++static_cast<Visit *>(data)->calls < 2;
    };
    EXPECT_FALSE(list.traverse(stopAtSecond, &visit));
    EXPECT_EQ(visit.calls, 2);
    EXPECT_TRUE(list.traverse(nullptr, nullptr));

    UT_SymList empty;
    EXPECT_TRUE(empty.traverse(stopAtSecond, &visit));

    auto deleteSelf = [](UT_Thing &, const char *name, void *data) -> int
    {
        // The callback removes the node it was called for, so traverse must have fetched the next
        // pointer beforehand.
        return static_cast<UT_SymList *>(data)->deleteEntry(name) == 1;
    };
    EXPECT_TRUE(list.traverse(deleteSelf, &list));
    EXPECT_TRUE(list.empty());
}

TEST(UT_SymList, MemUsageAndDump)
{
    UT_SymList list;
    EXPECT_EQ(list.getMemUsage(true), (int64)sizeof(void *));
    EXPECT_EQ(list.getMemUsage(false), (int64)sizeof(void *));
    list.insertEntry("ab", 1);
    EXPECT_EQ(list.getMemUsage(true), (int64)sizeof(void *));
    // The 3 is the text "ab" with its terminator. Passing true leaves out the nodes and reports
    // just the list object, one pointer in size.
    EXPECT_EQ(list.getMemUsage(false),
              (int64)(sizeof(void *) + sizeof(UT_SymList::UT_Sym) + 3));

    // Values are printed as whole words.
    int dummy;
    // An address fills the whole word on common 64-bit systems, so printing only an int's worth of
    // it would show. The entry of -2 checks the same for sign extension.
    uintptr_t high = (uintptr_t)&dummy;
    list.insertEntry("p", UT_Thing((void *)high));
    list.insertEntry("n", -2);
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    ASSERT_NE(fp, nullptr);
    list.dump(fp, "%s=%" PRIxPTR ";");
    // The stream must be closed before buf and len are read, as they are only current after a
    // flush or close. The buffer then belongs to the caller, hence the free below.
    fclose(fp);
    char expect[128];
    snprintf(expect, sizeof(expect), "ab=1;n=%" PRIxPTR ";p=%" PRIxPTR ";", (uintptr_t)-2, high);
    EXPECT_EQ(std::string(buf, len), expect);
    free(buf);
}
