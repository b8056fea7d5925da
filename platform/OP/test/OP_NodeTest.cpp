/*
 * Tests the node tree, the table of node ids, parameter changes with their notifications, and the
 * channel manager's time and unit conversions. Most nodes are allocated with new under a parent,
 * and deleting a parent takes its children along. Notification callbacks append to a shared event
 * list, which a test clears before it counts. The current director is global state, so a director
 * lives only within the scope of the test or block that needs it.
 */
#include "CHOP_Node.h"
#include "CH_Manager.h"
#include "DOP_Node.h"
#include "OBJ_Node.h"
#include "OP_Director.h"
#include "OP_Node.h"
#include "PRM_ParmList.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SOP_Node.h"
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

PRM_Name theForceName("force", "Force");
PRM_Name theLabelName("label", "Label");
// The default-constructed template ends the table and is not counted, so a node has two
// parameters: force at index 0 and label at index 1.
PRM_Template theTemplates[] = {PRM_Template(PRM_XYZ_J, 3, &theForceName, PRMxaxisDefaults),
                               PRM_Template(PRM_STRING, 1, &theLabelName), PRM_Template()};

std::string
pathOf(const OP_Node *node)
{
    UT_String path;
    node->getFullPath(path);
    return path.nonNullBuffer();
}

TEST(OP_Node, PathsAndLookups)
{
    OP_Director dir;
    // Constructing a director makes it the current one.
    EXPECT_EQ(OPgetDirector(), &dir);
    OP_Node *obj = new OP_Node(&dir, "obj", nullptr, MGR_OPTYPE_ID);
    OBJ_Node *geo = new OBJ_Node(obj, "geo1");
    SOP_Node *box = new SOP_Node(geo, "box");
    // The name is taken by a sibling, so this node becomes "box2".
    SOP_Node *box2 = new SOP_Node(geo, "box");
    OP_Node *dopnet = new OP_Node(&dir, "dopnet1", nullptr, DOP_OPTYPE_ID);
    DOP_Node *dop = new DOP_Node(dopnet, "dopobject1", theTemplates);
    // A slash separates path parts, so it is replaced in the name, giving "wave_1".
    CHOP_Node *chop = new CHOP_Node(dopnet, "wave/1");

    EXPECT_EQ(pathOf(&dir), "/");
    EXPECT_EQ(pathOf(box), "/obj/geo1/box");
    EXPECT_STREQ(box2->getName(), "box2");
    EXPECT_STREQ(chop->getName(), "wave_1");
    EXPECT_EQ(pathOf(dop), "/dopnet1/dopobject1");
    UT_WorkBuffer wb;
    geo->getFullPath(wb);
    EXPECT_STREQ(wb.buffer(), "/obj/geo1");

    EXPECT_EQ(dir.findNode("/obj/geo1/box"), box);
    // A path without a leading slash starts at the node asked, here the root; doubled and trailing
    // slashes are ignored.
    EXPECT_EQ(dir.findNode("obj//geo1/box2/"), box2);
    // The first ".." reaches dopnet1 and the second the root.
    EXPECT_EQ(dop->findNode("../../obj/geo1"), geo);
    EXPECT_EQ(dop->findNode("/obj/./geo1/box"), box);
    EXPECT_EQ(dop->findNode("."), dop);
    EXPECT_EQ(dop->findNode("/"), &dir);
    EXPECT_EQ(geo->findNode("box"), box);
    // The root has no parent to step up to.
    EXPECT_EQ(dir.findNode(".."), nullptr);
    EXPECT_EQ(dir.findNode("/obj/geo1/sphere"), nullptr);
    // A part must match a whole name: "geo" does not find "geo1".
    EXPECT_EQ(dir.findNode("/obj/geo"), nullptr);
    EXPECT_EQ(dir.findNode(""), nullptr);
    EXPECT_EQ(dir.findNode(nullptr), nullptr);

    // Typed lookups keep only nodes of their class.
    EXPECT_EQ(dop->findSOPNode("/obj/geo1/box"), box);
    EXPECT_EQ(dop->findSOPNode("/obj/geo1"), nullptr);
    EXPECT_EQ(dop->findOBJNode("/obj/geo1"), geo);
    EXPECT_EQ(dir.findDOPNode("dopnet1/dopobject1"), dop);
    // dopnet1 carries DOP_OPTYPE_ID but is a plain OP_Node, so the typed lookup goes by class and
    // not by type id.
    EXPECT_EQ(dir.findDOPNode("dopnet1"), nullptr);
    EXPECT_EQ(dir.findCHOPNode("dopnet1/wave_1"), chop);
    EXPECT_EQ(dir.findPOPNode("dopnet1/wave_1"), nullptr);
    EXPECT_EQ(dir.findCOP2Node("obj"), nullptr);
    EXPECT_EQ(geo->getOpTypeID(), OBJ_OPTYPE_ID);
    EXPECT_EQ(chop->getOpTypeID(), CHOP_OPTYPE_ID);

    // Renaming keeps names unique among siblings.
    EXPECT_TRUE(box2->setName("sphere"));
    EXPECT_STREQ(box2->getName(), "sphere");
    // A taken name still succeeds, with a number added.
    EXPECT_TRUE(box2->setName("box"));
    EXPECT_STREQ(box2->getName(), "box2");
    // Setting the name a node already has reports no change.
    EXPECT_FALSE(box->setName("box"));
    EXPECT_EQ(geo->getNchildren(), 2);
    EXPECT_EQ(geo->getChild(1), box2);
    EXPECT_EQ(geo->getChild("box2"), box2);

    // Deleting a network deletes its children.
    delete geo;
    EXPECT_EQ(obj->getNchildren(), 0);
    EXPECT_EQ(dir.findNode("/obj/geo1/box"), nullptr);
}

TEST(OP_Node, UniqueIdTable)
{
    OP_Director dir;
    OP_Node *a = new OP_Node(&dir, "a", nullptr, OBJ_OPTYPE_ID);
    OP_Node *b = new OP_Node(a, "b", nullptr, SOP_OPTYPE_ID);
    const int ida = a->getUniqueId(), idb = b->getUniqueId();
    // Ids grow in order of creation, so the newest node holds the maximum.
    EXPECT_GT(idb, ida);
    EXPECT_EQ(OP_Node::getMaxUniqueId(), idb);
    EXPECT_EQ(OP_Node::lookupNode(ida), a);
    EXPECT_EQ(OP_Node::lookupNode(idb), b);
    EXPECT_EQ(OP_Node::lookupNode(dir.getUniqueId()), &dir);
    EXPECT_EQ(OP_Node::lookupNode(-1), nullptr);
    EXPECT_EQ(OP_Node::lookupNode(idb + 1), nullptr);

    // The child leaves the id table together with its parent.
    delete a;
    EXPECT_EQ(OP_Node::lookupNode(ida), nullptr);
    EXPECT_EQ(OP_Node::lookupNode(idb), nullptr);
    // Ids are never reused.
    OP_Node c(nullptr, "c", nullptr, OBJ_OPTYPE_ID);
    EXPECT_GT(c.getUniqueId(), idb);
    EXPECT_TRUE(c.isValid());
}

// One call of a callback. The data pointer is stored as an integer, because parameter events carry
// the parameter index in it.
struct Event
{
    OP_Node *myNode;
    void *myCallee;
    OP_EventType myType;
    intptr_t myData;
    bool myFoundById;
};
std::vector<Event> theEvents;

// The id is looked up during the call, since the node may be gone by the time the test checks the
// event.
void
record(OP_Node *node, void *callee, OP_EventType type, void *data)
{
    theEvents.push_back(Event{node, callee, type, reinterpret_cast<intptr_t>(data),
                              OP_Node::lookupNode(node->getUniqueId()) != nullptr});
}

// Removes its own registration while the node is still sending the event.
void
recordAndLeave(OP_Node *node, void *callee, OP_EventType type, void *data)
{
    record(node, callee, type, data);
    node->removeOpInterest(callee, &recordAndLeave);
}

TEST(OP_Node, ParametersVersionAndInterests)
{
    theEvents.clear();
    OP_Node *node = new OP_Node(nullptr, "force1", theTemplates, DOP_OPTYPE_ID);
    EXPECT_EQ(node->getNumParms(), 2);
    EXPECT_EQ(node->getParmIndex("label"), 1);
    EXPECT_EQ(node->getParmIndex("missing"), -1);
    EXPECT_EQ(node->getParmList()->getParmIndex("force"), 0);
    // The x axis default is (1, 0, 0), so component 0 reads 1 and component 1 reads 0.
    EXPECT_EQ(node->evalFloat("force", 0, 0), 1.0);
    EXPECT_EQ(node->evalInt(0, 1, 0), 0);

    int a = 0, b = 0;
    node->addOpInterest(&a, &record);
    // The same pair again is ignored, which leaves two interests after the next line.
    node->addOpInterest(&a, &record);
    node->addOpInterest(&b, &recordAndLeave);
    EXPECT_EQ(node->getNumOpInterests(), 2);
    EXPECT_TRUE(node->hasOpInterest(&b, &recordAndLeave));
    EXPECT_FALSE(node->hasOpInterest(&b, &record));

    const uint64 v0 = node->getVersionParms();
    EXPECT_TRUE(node->setFloat("force", 2, 5.0));
    EXPECT_EQ(node->getVersionParms(), v0 + 1);
    // The same value again is no change.
    EXPECT_FALSE(node->setFloat(0, 2, 5.0));
    // An unknown name changes nothing and leaves the version alone.
    EXPECT_FALSE(node->setFloat("missing", 0, 1.0));
    EXPECT_EQ(node->getVersionParms(), v0 + 1);
    EXPECT_TRUE(node->setString("label", 0, "strong"));
    EXPECT_EQ(node->getVersionParms(), v0 + 2);
    UT_String text;
    node->evalString(text, "label", 0, 0);
    EXPECT_STREQ(text.buffer(), "strong");
    EXPECT_EQ(node->evalFloat(0, 2, 0), 5.0);

    // a hears both changes; b left after the first.
    ASSERT_EQ(theEvents.size(), 3u);
    EXPECT_EQ(theEvents[0].myCallee, &a);
    EXPECT_EQ(theEvents[0].myType, OP_PARM_CHANGED);
    EXPECT_EQ(theEvents[0].myData, 0);
    EXPECT_EQ(theEvents[1].myCallee, &b);
    EXPECT_EQ(theEvents[2].myCallee, &a);
    EXPECT_EQ(theEvents[2].myData, 1);
    EXPECT_EQ(node->getNumOpInterests(), 1);

    EXPECT_TRUE(node->setName("force2"));
    // The remaining interest of a also hears the renaming.
    EXPECT_EQ(theEvents.back().myType, OP_NAME_CHANGED);

    // Deletion is told once the node is out of the id table.
    theEvents.clear();
    delete node;
    ASSERT_EQ(theEvents.size(), 1u);
    EXPECT_EQ(theEvents[0].myType, OP_NODE_DELETED);
    EXPECT_FALSE(theEvents[0].myFoundById);
}

TEST(CH_Manager, FramesUnitsAndNiceNumbers)
{
    // Starts without a director, so CHgetManager gives the global manager. A director's own
    // manager takes its place only while that director lives.
    EXPECT_EQ(OPgetDirector(), nullptr);
    CH_Manager *global = CHgetManager();
    ASSERT_NE(global, nullptr);
    {
        OP_Director dir;
        EXPECT_EQ(CHgetManager(), dir.getChannelManager());
    }
    EXPECT_EQ(OPgetDirector(), nullptr);
    EXPECT_EQ(CHgetManager(), global);

    CH_Manager ch;
    EXPECT_EQ(ch.getSamplesPerSec(), 24.0);
    // Samples count from 1: at 24 per second, time 0 is sample 1 and time 1 is sample 25.
    EXPECT_DOUBLE_EQ(ch.getSample(0.0), 1.0);
    EXPECT_DOUBLE_EQ(ch.getSample(1.0), 25.0);
    EXPECT_DOUBLE_EQ(ch.getTime(25.0), 1.0);
    // This time is sample 1.51, which rounds to frame 2.
    EXPECT_EQ(ch.getFrame(0.51 / 24.0), 2);
    // A rate of zero is refused and the old rate stays.
    ch.setSamplesPerSec(0);
    EXPECT_EQ(ch.getSamplesPerSec(), 24.0);
    ch.setSamplesPerSec(30);
    EXPECT_DOUBLE_EQ(ch.getSecsPerSample(), 1.0 / 30.0);

    EXPECT_EQ(ch.scaleToMKS("kg1 m1 s-2"), 1.0);
    EXPECT_EQ(ch.scaleToMKS(nullptr), 1.0);
    ch.setUnitLength(0.01);
    ch.setUnitMass(2.0);
    EXPECT_DOUBLE_EQ(ch.scaleToMKS("m1"), 0.01);
    EXPECT_DOUBLE_EQ(ch.scaleToMKS("m"), 0.01);
    // Each unit's scale is raised to its exponent and the results multiplied: 2 * 0.01 = 0.02,
    // with seconds adding no factor.
    EXPECT_DOUBLE_EQ(ch.scaleToMKS("kg1 m1 s-2"), 0.02);
    // 2 * 0.01^-3 = 2000000; extra blanks do not matter.
    EXPECT_DOUBLE_EQ(ch.scaleToMKS("  kg1   m-3 "), 2.0e6);
    EXPECT_DOUBLE_EQ(ch.scaleToMKS("kg1 m2 s-1"), 2.0e-4);
    // A unit that is not known counts as 1.
    EXPECT_DOUBLE_EQ(ch.scaleToMKS("s-1 rad"), 1.0);
    EXPECT_DOUBLE_EQ(ch.scaleToMKS(""), 1.0);
    EXPECT_DOUBLE_EQ(ch.scaleFromMKS("m1"), 100.0);
    EXPECT_DOUBLE_EQ(ch.scaleFromMKS("kg1"), 0.5);

    // The second argument counts significant digits, not decimals: 12.3456 with 3 gives 12.3, and
    // 98765 with 2 gives 99000.
    EXPECT_DOUBLE_EQ(CH_Manager::niceNumber(12.3456, 3), 12.3);
    EXPECT_DOUBLE_EQ(CH_Manager::niceNumber(1.98765, 3), 1.99);
    EXPECT_DOUBLE_EQ(CH_Manager::niceNumber(-0.0012345, 2), -0.0012);
    EXPECT_DOUBLE_EQ(CH_Manager::niceNumber(98765.0, 2), 99000.0);
    EXPECT_DOUBLE_EQ(CH_Manager::niceNumber(0.0, 3), 0.0);
    // Zero digits still leaves the leading one.
    EXPECT_DOUBLE_EQ(CH_Manager::niceNumber(7.25, 0), 7.0);
}

} // namespace
