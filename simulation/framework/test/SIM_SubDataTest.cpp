/*
 * Exercises the named tree of sub-data that data items hold: creating, replacing, sharing, moving,
 * removing and walking entries. Items are reference counted and may sit under several parents, so
 * a modifiable lookup first gives the path its own copies of shared levels, while a const lookup
 * leaves the tree as it is. The tests tell the two apart by comparing pointers, unique ids and
 * reference counts. They also cover refusal of cycles, the name table common to all parents,
 * alternate representations tied to one holder, and filtered walks.
 */
#include "SimTestTypes.h"

#include "SIM_DataFilterAll.h"
#include "SIM_DataFilterByName.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_EachDataCallback.h"
#include "SIM_EmptyData.h"
#include "UT_StringArray.h"

#include <string>
#include <vector>

namespace
{

class SIM_SubDataTest : public SimFrameworkTest
{
protected:
    // Returns the entry names in stored order, which lets tests check where a replaced or added
    // entry ends up.
    std::vector<std::string> names(const SIM_Data *d)
    {
        std::vector<std::string> out;
        for (int i = 0; i < d->getNumSubData(); ++i)
            out.push_back(d->getSubDataName(i));
        return out;
    }
};

TEST_F(SIM_SubDataTest, CopyOnWriteForSoleHolderKeepsObjectWithNewId)
{
    SIM_Data *root = make("SIM_Container");
    SIM_Data *a = root->createNamedSubData("A", "SIM_EmptyData", 0);
    ASSERT_NE(a, nullptr);
    // Taken by value, because the modifiable lookup below gives the item a new id while its
    // address stays the same.
    const UT_Guid oldid = a->getUniqueId();
    SIM_Data *m = root->getNamedSubData("A");
    EXPECT_EQ(m, a);
    EXPECT_NE(m->getUniqueId(), oldid);
    // The engine's lookup by id follows the change: the new id finds the item and the old one
    // finds nothing.
    EXPECT_EQ(myEngine->getDataWithId(m->getUniqueId()), a);
    EXPECT_EQ(myEngine->getDataWithId(oldid), nullptr);
    // A const lookup changes nothing.
    const UT_Guid id = a->getUniqueId();
    EXPECT_EQ(root->getConstNamedSubData("A"), a);
    EXPECT_EQ(a->getUniqueId(), id);
}

TEST_F(SIM_SubDataTest, CopyOnWriteForSharedItemCopiesOneLevel)
{
    SIM_Data *root1 = make("SIM_Container");
    SIM_Data *root2 = make("SIM_Container");
    SIM_Data *a = root1->createNamedSubData("A", "SIM_EmptyData", 0);
    static_cast<SIM_EmptyData *>(a)->getData().setOptionI("value", 7);
    SIM_Data *g = a->createNamedSubData("G", "SIM_TestCounted", 0);
    root2->setNamedSubData("A", a, 0);
    ASSERT_EQ(a->getReferenceCount(), 2);

    // Copying happens level by level from the top. A has two holders, so root1 gets a copy of it;
    // that copy refers to the same G, which now has two holders as well and is copied in turn.
    SIM_Data *c = root1->getNamedSubData("A/G");
    const SIM_Data *copy = root1->getConstNamedSubData("A");
    // root1 got a copy of A; root2 keeps the original.
    EXPECT_NE(copy, a);
    EXPECT_EQ(root2->getConstNamedSubData("A"), a);
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_EQ(copy->getOptionsPointer()->getOptionI("value"), 7);
    // G was shared by the copy and the original, so asking for it
    // modifiably through root1 copied it too.
    EXPECT_NE(c, g);
    EXPECT_EQ(a->getConstNamedSubData("G"), g);

    // A second shared item: its own sub-data stay shared after the copy.
    SIM_Data *b = root1->createNamedSubData("B", "SIM_Container", 0);
    SIM_Data *h = b->createNamedSubData("H", "SIM_TestCounted", 0);
    root2->setNamedSubData("B", b, 0);
    SIM_Data *bcopy = root1->getNamedSubData("B");
    EXPECT_NE(bcopy, b);
    EXPECT_EQ(bcopy->getConstNamedSubData("H"), h);
    // Nobody asked for H modifiably, so b and its copy both hold the same one, which makes two
    // references.
    EXPECT_EQ(h->getReferenceCount(), 2);
}

TEST_F(SIM_SubDataTest, PathsCreateContainersAndNormaliseSlashes)
{
    SIM_Data *root = make("SIM_Container");
    SIM_Data *item = myEngine->newData("SIM_TestCounted");
    // Missing levels are created on the way: a and a/b become plain containers, and only the last
    // part of the path names the item itself.
    root->setNamedSubData("a/b/c", item, 0);
    const SIM_Data *a = root->getConstNamedSubData("a");
    const SIM_Data *ab = root->getConstNamedSubData("a/b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(a->getDataType(), "SIM_Container");
    EXPECT_EQ(ab->getDataType(), "SIM_Container");
    EXPECT_EQ(a->getOptionsPointer(), nullptr);
    EXPECT_EQ(ab->getNumSubData(), 1);

    struct Case
    {
        // Repeated and trailing slashes are ignored, but a leading one is not: "/a/b/c" finds
        // nothing. A path is followed from the root down, so "c" alone does not find the entry two
        // levels below.
        const char *path;
        bool found;
    } cases[] = {{"a/b/c", true}, {"a//b///c", true}, {"a/b/c/", true},
                 {"/a/b/c", false}, {"a/x/c", false}, {"", false}, {"c", false}};
    for (const Case &k : cases)
        EXPECT_EQ(root->getConstNamedSubData(k.path) == item, k.found) << k.path;
    // plain names: only the holder's own entries
    EXPECT_EQ(ab->getConstNamedSubData("c"), item);
    EXPECT_EQ(root->getConstNamedSubData("b"), nullptr);
    EXPECT_EQ(root->getNamedSubData("c"), nullptr);
    EXPECT_EQ(root->getConstNamedSubData(nullptr), nullptr);

    // A plain name concerns the root's own entries, so this removes nothing and a/b keeps its
    // item.
    root->removeNamedSubData("c");
    EXPECT_EQ(ab->getNumSubData(), 1);
    root->removeNamedSubData("a//b/c");
    // Only the last part of the path is removed; the containers above it stay, even when they
    // become empty.
    EXPECT_EQ(ab->getNumSubData(), 0);
}

TEST_F(SIM_SubDataTest, ReplacementOrderAndFlags)
{
    // The counter is static and keeps running from test to test, so only its growth from this
    // starting value can be checked.
    const int deleted = SimTestCounts::theDeleted;
    SIM_Data *root = make("SIM_Container");
    SIM_Data *x = root->createNamedSubData("x", "SIM_TestCounted", 0);
    root->createNamedSubData("y", "SIM_Container", 0);

    // The same item under the same name changes nothing.
    root->setNamedSubData("x", x, 0);
    // Still one reference: attaching an item where it already is must neither count it twice nor
    // release it, and it keeps its place in the order.
    EXPECT_EQ(x->getReferenceCount(), 1);
    EXPECT_EQ(names(root), (std::vector<std::string>{"x", "y"}));

    // A new item under an existing name: old released, new at the end.
    SIM_Data *x2 = root->createNamedSubData("x", "SIM_TestCounted", 0);
    EXPECT_EQ(SimTestCounts::theDeleted, deleted + 1);
    EXPECT_EQ(names(root), (std::vector<std::string>{"y", "x"}));
    EXPECT_EQ(root->getConstNamedSubData("x"), x2);

    // Return-existing: same type gives the entry, another type replaces it.
    EXPECT_EQ(root->createNamedSubData("x", "SIM_TestCounted", SIM_SUBDATA_RETURN_EXISTING), x2);
    SIM_Data *e = root->createNamedSubData("x", "SIM_EmptyData", SIM_SUBDATA_RETURN_EXISTING);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getDataType(), "SIM_EmptyData");

    // Copy-replaced: the new item starts as a copy of the old one.
    static_cast<SIM_EmptyData *>(e)->getData().setOptionS("note", "kept");
    SIM_Data *e2 = root->createNamedSubData("x", "SIM_EmptyData", SIM_SUBDATA_COPY_REPLACED);
    ASSERT_NE(e2, nullptr);
    EXPECT_NE(e2, e);
    UT_String note;
    e2->getOptionsPointer()->getOptionS("note", note);
    EXPECT_EQ(note, "kept");

    // A type without a factory leaves the existing entry in place.
    EXPECT_EQ(root->createNamedSubData("x", "NoSuchType", 0), nullptr);
    EXPECT_EQ(root->getConstNamedSubData("x"), e2);
    // An empty name or an empty type creates nothing and returns null.
    EXPECT_EQ(root->createNamedSubData("", "SIM_Container", 0), nullptr);
    EXPECT_EQ(root->createNamedSubData("z", "", 0), nullptr);

    // An index out of range gives an empty string and not null, so the result can go straight into
    // a std::string.
    EXPECT_STREQ(root->getSubDataName(99), "");
    EXPECT_EQ(root->getSubDataIndex(x), -1);
}

TEST_F(SIM_SubDataTest, UniqueNamesAndTheNameTable)
{
    SIM_Data *root = make("SIM_Container");
    // The flag appends an underscore and the item's unique id to the name, so two calls with the
    // same name leave two entries instead of one replacing the other.
    SIM_Data *f1 = root->createNamedSubData("Force", "SIM_TestCounted", SIM_SUBDATA_UNIQUE_NAME);
    SIM_Data *f2 = root->createNamedSubData("Force", "SIM_TestCounted", SIM_SUBDATA_UNIQUE_NAME);
    UT_String id1, id2;
    f1->getUniqueId().getString(id1);
    f2->getUniqueId().getString(id2);
    EXPECT_EQ(names(root), (std::vector<std::string>{std::string("Force_") + id1.buffer(),
                                                    std::string("Force_") + id2.buffer()}));

    // The same item twice under one parent gets numbered names.
    SIM_Data *item = myEngine->newData("SIM_TestCounted");
    SIM_Data *holder = make("SIM_Container");
    // The id is the same each time, so from the second entry on the name clashes with one already
    // there and a counter is added: _1, then _2.
    holder->setNamedSubData("F", item, SIM_SUBDATA_UNIQUE_NAME);
    holder->setNamedSubData("F", item, SIM_SUBDATA_UNIQUE_NAME);
    holder->setNamedSubData("F", item, SIM_SUBDATA_UNIQUE_NAME);
    UT_String t;
    item->getUniqueId().getString(t);
    const std::string base = std::string("F_") + t.buffer();
    EXPECT_EQ(names(holder), (std::vector<std::string>{base, base + "_1", base + "_2"}));

    // A name stays in the table while any entry uses it.
    SIM_Data *other = make("SIM_Container");
    holder->createNamedSubData("SharedName", "SIM_Container", 0);
    other->createNamedSubData("SharedName", "SIM_Container", 0);
    // The count covers entries under every parent, here one in holder and one in other. A name
    // used for this check must not be left in use elsewhere, or the count would start too high.
    EXPECT_EQ(SIM_Data::getSubDataNameCount("SharedName"), 2);
    holder->removeNamedSubData("SharedName");
    EXPECT_EQ(SIM_Data::getSubDataNameCount("SharedName"), 1);
    // Clearing a parent gives its names back to the table just as removing entries one at a time
    // does, and the parent can be filled again afterwards.
    other->clearAllSubData();
    EXPECT_EQ(SIM_Data::getSubDataNameCount("SharedName"), 0);
    EXPECT_EQ(other->getNumSubData(), 0);
    other->createNamedSubData("again", "SIM_Container", 0);
    EXPECT_EQ(other->getNumSubData(), 1);
    // A name that left the table counts from one when it comes back.
    other->createNamedSubData("SharedName", "SIM_Container", 0);
    EXPECT_EQ(SIM_Data::getSubDataNameCount("SharedName"), 1);
    holder->createNamedSubData("SharedName", "SIM_Container", 0);
    EXPECT_EQ(SIM_Data::getSubDataNameCount("SharedName"), 2);
    EXPECT_EQ(other->getConstNamedSubData("SharedName")->getNumSubData(), 0);
    other->removeNamedSubData("SharedName");
    holder->removeNamedSubData("SharedName");
    EXPECT_EQ(SIM_Data::getSubDataNameCount("SharedName"), 0);
}

TEST_F(SIM_SubDataTest, AttachingUnderOwnDescendantIsRefused)
{
    SIM_Data *a = make("SIM_Container");
    SIM_Data *b = a->createNamedSubData("b", "SIM_Container", 0);
    SIM_Data *c = b->createNamedSubData("c", "SIM_Container", 0);
    // c lies below b, which lies below a, so attaching a here would close a ring. Items in a ring
    // of references keep each other alive for good. The refusal shows only in the missing entry,
    // as the call reports nothing.
    c->setNamedSubData("loop", a, 0);
    b->setNamedSubData("loop", b, 0);
    // The direct parent would be the container "deep" and not c, so the test for ancestors has to
    // reach through the levels that the path creates.
    c->setNamedSubData("deep/loop", b, 0);
    EXPECT_EQ(c->getConstNamedSubData("loop"), nullptr);
    EXPECT_EQ(b->getConstNamedSubData("loop"), nullptr);
    EXPECT_EQ(c->getConstNamedSubData("deep/loop"), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1);
    // Sharing sideways is fine.
    SIM_Data *d = a->createNamedSubData("d", "SIM_Container", 0);
    d->setNamedSubData("c", c, 0);
    // b and d both hold c, which makes two references but no ring, since c holds neither of them.
    EXPECT_EQ(c->getReferenceCount(), 2);
}

TEST_F(SIM_SubDataTest, MovingAndReleasingDuringReplacement)
{
    SIM_Data *root = make("SIM_Container");
    SIM_Data *child = root->createNamedSubData("outer/inner", "SIM_TestCounted", 0);
    // The item that replaces outer is held only by outer itself.
    root->setNamedSubData("outer", child, 0);
    EXPECT_EQ(root->getConstNamedSubData("outer"), child);
    EXPECT_EQ(child->getReferenceCount(), 1);

    // The target path creates its container as it goes. The item keeps its address and ends with
    // one reference, so it is neither copied nor dropped on the way from one name to the other.
    root->moveNamedSubData("outer", "moved/here");
    EXPECT_EQ(root->getConstNamedSubData("outer"), nullptr);
    EXPECT_EQ(root->getConstNamedSubData("moved/here"), child);
    EXPECT_EQ(child->getReferenceCount(), 1);
}

TEST_F(SIM_SubDataTest, AlternateRepresentationHeldElsewhereIsCopied)
{
    SIM_Data *holder1 = make("SIM_Container");
    SIM_Data *holder2 = make("SIM_Container");
    SIM_Data *alt = holder1->createNamedSubData("Alt", "SIM_ContainerAlt", 0);
    ASSERT_NE(alt, nullptr);
    EXPECT_EQ(alt->getAlternateRepresentationParent(), holder1);
    EXPECT_TRUE(alt->getNeedsInitialization());
    // An alternate representation belongs to a single parent, so it cannot be shared like other
    // items: holder2 receives a copy that names holder2 as its parent, and the original keeps its
    // one reference.
    holder2->setNamedSubData("Alt", alt, 0);
    const SIM_Data *copy = holder2->getConstNamedSubData("Alt");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, alt);
    EXPECT_EQ(copy->getAlternateRepresentationParent(), holder2);
    EXPECT_EQ(alt->getReferenceCount(), 1);
    // Initialising clears the flag, so the check after handleModification shows that the flag was
    // set again and not merely left over from creation.
    alt->initAlternateRepresentation();
    EXPECT_FALSE(alt->getNeedsInitialization());
    // A modification of the holder marks its alternate representations.
    holder1->handleModification();
    EXPECT_TRUE(holder1->getConstNamedSubData("Alt")->getNeedsInitialization());

    // An existing entry of the right type is returned as it is.
    EXPECT_EQ(holder1->getOrCreateAlternateRepresentation("Alt", "SIM_ContainerAlt"),
              holder1->getConstNamedSubData("Alt"));
    // An entry of another type gives null and is not replaced, unlike in createNamedSubData with
    // SIM_SUBDATA_RETURN_EXISTING.
    EXPECT_EQ(holder1->getOrCreateAlternateRepresentation("Alt", "SIM_EmptyData"), nullptr);
    // SIM_Container is not an alternate representation, so null comes back here although the name
    // is free.
    EXPECT_EQ(holder1->getOrCreateAlternateRepresentation("Plain", "SIM_Container"), nullptr);
    EXPECT_NE(holder1->getOrCreateAlternateRepresentation("New", "SIM_ContainerAlt"), nullptr);
}

// a{x, y}, b
class SIM_WalkTest : public SIM_SubDataTest
{
protected:
    // Builds the small tree that the walks run over. The level "a" is never asked for by itself;
    // it comes from the path "a/x" as a plain container.
    SIM_WalkTest()
    {
        myRoot = make("SIM_Container");
        myRoot->createNamedSubData("a/x", "SIM_TestCounted", 0);
        myRoot->createNamedSubData("a/y", "SIM_EmptyData", 0);
        myRoot->createNamedSubData("b", "SIM_TestCounted", 0);
    }
    // Collects the paths a walk reports. Filter f decides which items are reported and r which
    // ones are entered. Paths are relative to start, so each is looked up again from there and
    // must lead to the same item. For a start that does not exist there are no paths, and the loop
    // body does not run.
    std::vector<std::string> walk(const SIM_DataFilter &f, const SIM_DataFilter &r,
                                  const char *start = nullptr)
    {
        SIM_ConstDataArray items;
        UT_StringArray paths;
        myRoot->filterConstSubData(items, &paths, f, start, r);
        std::vector<std::string> out;
        for (int i = 0; i < paths.entries(); ++i)
        {
            out.push_back(paths(i).buffer());
            const SIM_Data *from = start ? myRoot->getConstNamedSubData(start) : myRoot;
            EXPECT_EQ(items((unsigned)i), from->getConstNamedSubData(paths(i)));
        }
        return out;
    }
    SIM_Data *myRoot;
};

TEST_F(SIM_WalkTest, PostOrderWithFiltersAndStart)
{
    SIM_DataFilterAll all;
    SIM_DataFilterNone none;
    SIM_DataFilterByType counted("SIM_TestCounted");
    SIM_DataFilterByName byname("a/*");
    typedef std::vector<std::string> V;
    EXPECT_EQ(walk(all, all), (V{"a/x", "a/y", "a", "b"}));
    // Nothing is entered, so just the root's own entries remain.
    EXPECT_EQ(walk(all, none), (V{"a", "b"}));
    // The container a is not reported here but is still entered, which is how a/x is found: the
    // first filter does not cut off branches.
    EXPECT_EQ(walk(counted, all), (V{"a/x", "b"}));
    // The name filter is matched against the whole path, so the pattern selects what lies below a
    // but not a itself.
    EXPECT_EQ(walk(byname, all), (V{"a/x", "a/y"}));
    EXPECT_EQ(walk(all, all, "a"), (V{"x", "y"}));
    EXPECT_EQ(walk(all, all, "missing"), V{});

    UT_String path;
    // Indexes count through the same order as the walk, which reports four items, so 0 to 3 are
    // valid and 4 is one too many.
    for (int n = 0; n < 4; ++n)
    {
        const SIM_Data *d = myRoot->getNthConstSubData(&path, all, n, nullptr, all);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d, myRoot->getConstNamedSubData(path));
    }
    EXPECT_EQ(myRoot->getNthConstSubData(&path, all, 4, nullptr, all), nullptr);
    // The failed call leaves path alone, so it still holds "b" from the last successful one.
    EXPECT_EQ(path, "b");
}

TEST_F(SIM_WalkTest, ModifiableWalkCopiesSharedLevels)
{
    SIM_Data *other = make("SIM_Container");
    // Const lookups are needed for the old pointers, since modifiable ones would change ids or
    // copy levels before the walk under test.
    const SIM_Data *olda = myRoot->getConstNamedSubData("a");
    other->setNamedSubData("a", olda, 0);
    const SIM_Data *oldx = myRoot->getConstNamedSubData("a/x");

    SIM_DataArray items;
    UT_StringArray paths;
    SIM_DataFilterByType counted("SIM_TestCounted");
    SIM_DataFilterAll all;
    // The filter reports a/x and b but not a. Even so a has to be copied, because a modifiable x
    // must not be reached through a level that other still holds.
    myRoot->filterSubData(items, &paths, counted, nullptr, all);
    ASSERT_EQ(items.entries(), 2u);
    EXPECT_EQ(paths(0), "a/x");
    // a was shared with other: root now has its own a, whose x is its own.
    EXPECT_NE(myRoot->getConstNamedSubData("a"), olda);
    EXPECT_EQ(other->getConstNamedSubData("a"), olda);
    EXPECT_EQ(items(0), myRoot->getConstNamedSubData("a/x"));
    EXPECT_NE(items(0), oldx);
    EXPECT_EQ(olda->getConstNamedSubData("x"), oldx);
    EXPECT_EQ(items(1), myRoot->getConstNamedSubData("b"));

    struct Collect : public SIM_EachDataCallback
    {
        // Asks the walk to supply names; what arrives is the path from the root, such as "a/x",
        // and not the bare entry name.
        bool callbackNeedsName() const override { return true; }
        void callbackConst(const SIM_Data *, const char *name) override { myNames.push_back(name); }
        std::vector<std::string> myNames;
    } collect;
    myRoot->forEachConstSubData(collect, all, nullptr, all);
    EXPECT_EQ(collect.myNames, (std::vector<std::string>{"a/x", "a/y", "a", "b"}));
}

} // namespace
