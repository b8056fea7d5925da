#include "OSTIK_Renderer.h"

#include "OSTIK_ClipObject.h"
#include "OSTIK_FragmentRow.h"
#include "OSTIK_ImageOut.h"
#include "OSTIK_PSFile.h"
#include "OSTIK_Poly.h"
#include "OSTIK_Wire.h"

#include <algorithm>
#include <new>

OSTIK_Renderer::OSTIK_Renderer() = default;

OSTIK_Renderer::~OSTIK_Renderer()
{
    delete myRow;
    deleteChain(myActiveLines.head);
    for (OSTIK_Object *o : myActivePolys)
        delete o;
    deleteChain(myTestedWires.head);
    for (OSTIK_Object *o : myLineBuckets)
        deleteChain(o);
    for (OSTIK_Object *o : myWireBuckets)
        deleteChain(o);
    for (List &l : myPolyBuckets)
        deleteChain(l.head);
    if (myImage)
    {
        myImage->close();
        delete myImage;
    }
    delete myPS;
}

void
OSTIK_Renderer::deleteChain(OSTIK_Object *o)
{
    while (o)
    {
        OSTIK_Object *n = o->myNext;
        delete o;
        o = n;
    }
}

void
OSTIK_Renderer::setShadingModel(int model)
{
    static const float colors[6][8] = {
        {1, 1, 1, 1, 0, 0, 0, 1},          {0, 0, 0, 1, 1, 1, 1, 1},
        {1, 1, 1, 1, 0.25f, 0.25f, 0.25f, 1}, {0, 0, 0, 1, 0.25f, 0.25f, 0.25f, 1},
        {1, 1, 1, 1, 0, 0, 0, 0},          {0, 0, 0, 1, 0, 0, 0, 0}};
    myShadingModel = model;
    if (model < 0 || model > 5)
        return;
    const float *c = colors[model];
    OSTIK_Poly::setDefaultWireColor(c[0], c[1], c[2], c[3]);
    OSTIK_Poly::setDefaultFillColor(c[4], c[5], c[6], c[7]);
}

void
OSTIK_Renderer::setUVAttribute(const char *name)
{
    myUV = name ? name : "";
}

bool
OSTIK_Renderer::open(const char *name, int width, int height, float zoom, float aspect, int ortho,
                     float orthoWidth)
{
    if (myState != 0)
        return false;
    if (!myUV.empty())
    {
        zoom = 1;
        aspect = float(height) / float(width);
        ortho = 1;
        orthoWidth = 1;
    }
    if (myPostScript)
    {
        myContext.setup(width * 100, height * 100, zoom, aspect, ortho, orthoWidth);
        myPS = OSTIK_PSFile::open(name);
        myPS->setLineWidth(2 * myContext.myLineWidthPixels);
        if (myContext.mySmoothing)
            myPS->setRoundCaps();
        myPS->setPage(myContext.myXmin, myContext.myYmin, myContext.myXmax, myContext.myYmax,
                      float(myContext.myCols) / 100, float(myContext.myRows) / 100,
                      float(myContext.myPx0) / 100, float(myContext.myPy0) / 100);
        myPS->newPath();
    }
    else
    {
        myContext.setup(width, height, zoom, aspect, ortho, orthoWidth);
        myImage = OSTIK_ImageOut::open(name, width, height);
        if (!myImage)
            return false;
        myFrame.assign(size_t(width) * size_t(height) * 4, 0);
        myOutRow.assign(size_t(width) * 4, 0);
    }
    const size_t rows = size_t(myContext.myRows);
    myLineBuckets.assign(rows, nullptr);
    myWireBuckets.assign(rows, nullptr);
    myPolyBuckets.assign(rows, List());
    myBucketIndex.assign(rows, OSTIK_HideIndex());
    myActiveIndex.setup(myContext.myCols);
    myBucketVersion.assign(rows, 0);
    myActiveLines = myTestedWires = List();
    myActivePolys.clear();
    myRow = new OSTIK_FragmentRow(myContext.myCols, &myContext);
    myState = 1;
    return true;
}

void
OSTIK_Renderer::append(List &l, OSTIK_Object *chain)
{
    if (!chain)
        return;
    if (l.tail)
        l.tail->myNext = chain;
    else
        l.head = chain;
    OSTIK_Object *t = chain;
    while (t->myNext)
        t = t->myNext;
    l.tail = t;
}

OSTIK_Object *
OSTIK_Renderer::take(OSTIK_Object *&head)
{
    OSTIK_Object *c = head;
    head = nullptr;
    return c;
}

// The bucket an object goes to, or -1 (the object deleted) when it starts
// beyond the rendered rows.
int
OSTIK_Renderer::bucketFor(OSTIK_Object *obj)
{
    if (obj->myFirstRow >= myContext.myRows || myState != 1)
    {
        delete obj;
        return -1;
    }
    return std::max(obj->myFirstRow, myCurrentRow);
}

bool
OSTIK_Renderer::addPolygon(OSTIK_ClipObject *obj)
{
    const int r = bucketFor(obj);
    if (r < 0)
        return false;
    obj->myNext = nullptr;
    append(myPolyBuckets[size_t(r)], obj);
    ++myBucketVersion[size_t(r)];
    return true;
}

bool
OSTIK_Renderer::addLine(OSTIK_Object *obj)
{
    return push(myLineBuckets, obj);
}

bool
OSTIK_Renderer::addWire(OSTIK_Wire *obj)
{
    return push(myWireBuckets, obj);
}

bool
OSTIK_Renderer::push(std::vector<OSTIK_Object *> &buckets, OSTIK_Object *obj)
{
    const int r = bucketFor(obj);
    if (r < 0)
        return false;
    obj->myNext = buckets[size_t(r)];
    buckets[size_t(r)] = obj;
    return true;
}

bool
OSTIK_Renderer::hideBy(OSTIK_ClipObject *p, OSTIK_Wire *wire)
{
    if (wire->myFirstCol > p->myLastCol || wire->myLastCol < p->myFirstCol)
        return true;
    if (!p->isOccluder(*this))
        return true;
    return p->hideWire(*wire, myContext) != 0;
}

// Tests the wire against the polygons of one list (r < 0: the active list,
// else row r's bucket) in list order, as a scan of the list would, but only
// against those the index finds near the wire's columns.  A test may add
// polygons to the list (a geometry detail built) or move the wire's ends;
// then the rest of the list is asked for again.
bool
OSTIK_Renderer::hideByList(int r, OSTIK_Wire *wire)
{
    OSTIK_HideIndex *bucket = r < 0 ? nullptr : &myBucketIndex[size_t(r)];
    const uint64 *version = r < 0 ? nullptr : &myBucketVersion[size_t(r)];
    int32 after = -1;
    for (;;)
    {
        if (bucket && bucket->version() != *version)
            bucket->build(myPolyBuckets[size_t(r)].head, myContext.myCols, *version);
        const int c0 = wire->myFirstCol, c1 = wire->myLastCol;
        if (bucket)
            bucket->query(c0, c1, after, myCandidates);
        else
            myActiveIndex.query(c0, c1, after, myCandidates);
        bool again = false;
        for (size_t i = 0; i < myCandidates.size() && !again; ++i)
        {
            after = myCandidates[i].myPos;
            // what hideBy would find first, from the entry alone
            if (OSTIK_HideIndex::passesBy(myCandidates[i], *wire))
                continue;
            if (!hideBy(myCandidates[i].myObj, wire))
                return false;
            again = (bucket && bucket->version() != *version) ||
                    std::min(wire->myFirstCol, wire->myLastCol) < std::min(c0, c1) ||
                    std::max(wire->myFirstCol, wire->myLastCol) > std::max(c0, c1);
        }
        if (!again)
            return true;
    }
}

bool
OSTIK_Renderer::hideWire(OSTIK_Wire *wire)
{
    if (!myActivePolys.empty() && !hideByList(-1, wire))
        return false;
    const int last = std::min(wire->myLastRow, myContext.myRows - 1);
    for (int r = myCurrentRow; r <= last; ++r)
        if (myPolyBuckets[size_t(r)].head && !hideByList(r, wire))
            return false;
    return true;
}

void
OSTIK_Renderer::hideLines(OSTIK_Object *&chain)
{
    int64 count = 0;
    for (OSTIK_Object *o = chain; o; o = o->myNext)
        ++count;
    // splitting may go on making pieces; the tests of one bucket are bounded
    myWireTests = 0;
    myWireTestBudget = count * int64(std::max(1, myWireTestLimit));
    OSTIK_Object *prev = nullptr;
    for (OSTIK_Object *o = chain; o;)
    {
        if (myWireTests >= myWireTestBudget)
            break;
        ++myWireTests;
        if (hideWire(static_cast<OSTIK_Wire *>(o)))
        {
            prev = o;
            o = o->myNext;
            continue;
        }
        OSTIK_Object *next = o->myNext;
        if (prev)
            prev->myNext = next;
        else
            chain = next;
        delete o;
        o = next;
    }
}

// Runs the hidden-line pass over the wires due at row r until no more
// arrive (testing may expand geometry details, which add wires of their
// own), handing the survivors on.
void
OSTIK_Renderer::dueWires(int r, List *survivors, bool toLineBucket)
{
    while (myWireBuckets[size_t(r)])
    {
        OSTIK_Object *chain = take(myWireBuckets[size_t(r)]);
        hideLines(chain);
        if (!chain)
            continue;
        if (toLineBucket)
        {
            OSTIK_Object *t = chain;
            while (t->myNext)
                t = t->myNext;
            t->myNext = myLineBuckets[size_t(r)];
            myLineBuckets[size_t(r)] = chain;
        }
        else
            append(*survivors, chain);
    }
}

// The line and polygon buckets of row r join the active lists.
void
OSTIK_Renderer::activateRow(int r)
{
    myCurrentRow = r;
    OSTIK_Object *lines = take(myLineBuckets[size_t(r)]);
    if (lines)
    {
        OSTIK_Object *t = lines;
        while (t->myNext)
            t = t->myNext;
        t->myNext = myActiveLines.head;
        myActiveLines.head = lines;
        if (!myActiveLines.tail)
            myActiveLines.tail = t;
    }
    activate(myPolyBuckets[size_t(r)].head);
    myPolyBuckets[size_t(r)] = List();
    ++myBucketVersion[size_t(r)];
    myBucketIndex[size_t(r)].clear();
}

// A chain of polygons joins the end of the active list.
void
OSTIK_Renderer::activate(OSTIK_Object *chain)
{
    for (OSTIK_Object *o = chain; o; o = o->myNext)
    {
        myActiveIndex.add(static_cast<OSTIK_ClipObject *>(o));
        myActivePolys.push_back(o);
    }
}

// One pass of the row over a list: for the image every object gives its
// fragments of the row; for PostScript the objects whose last row it is
// write their records.  Finished objects move to the dispose list; true
// when any did.
bool
OSTIK_Renderer::pass(List &l, OSTIK_Object *&dispose, bool image)
{
    bool removed = false;
    OSTIK_Object *prev = nullptr;
    for (OSTIK_Object *o = l.head; o;)
    {
        OSTIK_Object *next = o->myNext;
        bool done;
        passObject(o, image, done);
        if (done)
        {
            if (prev)
                prev->myNext = next;
            else
                l.head = next;
            if (l.tail == o)
                l.tail = prev;
            o->myNext = dispose;
            dispose = o;
            removed = true;
        }
        else
            prev = o;
        o = next;
    }
    return removed;
}

void
OSTIK_Renderer::passObject(OSTIK_Object *o, bool image, bool &done)
{
    if (image)
        done = o->scanRow(*this, myContext, *myRow, myCurrentRow, myContext.myCols) != 0;
    else if ((done = o->myLastRow == myCurrentRow))
        o->writePostScript(*this, myContext, *myPS);
}

// The pass over the active polygons, which keep their order.
void
OSTIK_Renderer::passActive(OSTIK_Object *&dispose, bool image)
{
    const size_t n = myActivePolys.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // the objects lie apart in memory: fetch those a few turns ahead
        if (i + 4 < n)
            for (int k = 0; k < 4; ++k)
                __builtin_prefetch(reinterpret_cast<const char *>(myActivePolys[i + 4]) + 64 * k);
        OSTIK_Object *o = myActivePolys[i];
        bool done;
        passObject(o, image, done);
        if (done)
        {
            o->myNext = dispose;
            dispose = o;
            myActiveIndex.remove(static_cast<OSTIK_ClipObject *>(o));
        }
        else
            myActivePolys[kept++] = o;
    }
    myActivePolys.resize(kept);
}

// Objects that arrive in row r's buckets while the row is processed (a
// geometry detail's triangles, line parts) take their turn in the same row.
void
OSTIK_Renderer::arrivals(int r, OSTIK_Object *&dispose, bool image)
{
    while (myLineBuckets[size_t(r)] || myPolyBuckets[size_t(r)].head)
    {
        List l, p;
        append(l, take(myLineBuckets[size_t(r)]));
        p = myPolyBuckets[size_t(r)];
        myPolyBuckets[size_t(r)] = List();
        ++myBucketVersion[size_t(r)];
        myBucketIndex[size_t(r)].clear();
        pass(l, dispose, image);
        append(myActiveLines, l.head);
        pass(p, dispose, image);
        activate(p.head);
        if (image)
            dueWires(r, nullptr, true);
        else
            dueWires(r, &myTestedWires, false);
    }
}

bool
OSTIK_Renderer::renderImage()
{
    const int W = myContext.myWidth, H = myContext.myHeight;
    const int rows = myContext.myRows;
    for (int r = 0; r < rows; ++r)
    {
        activateRow(r);
        dueWires(r, &myActiveLines, false);
        myRow->clear();
        OSTIK_Object *dispose = nullptr;
        pass(myActiveLines, dispose, true);
        passActive(dispose, true);
        dueWires(r, nullptr, true);
        arrivals(r, dispose, true);
        OSTIK_FragmentRow::fillRow(myOutRow.data(), W);
        myRow->writeRow(r, myOutRow.data() + 4 * size_t(myContext.myPx0));
        const int y = myContext.myPy0 + r;
        std::copy(myOutRow.begin(), myOutRow.end(),
                  myFrame.begin() + ptrdiff_t(size_t(H - 1 - y) * size_t(W) * 4));
        deleteChain(dispose);
    }
    myCurrentRow = rows;
    // scanlines go out top first
    bool ok = true;
    for (int s = 0; s < H && ok; ++s)
        ok = myImage->write(s, myFrame.data() + size_t(s) * size_t(W) * 4);
    ok = myImage->close() && ok;
    delete myImage;
    myImage = nullptr;
    myState = 2;
    return ok;
}

bool
OSTIK_Renderer::renderPostScript()
{
    const int rows = myContext.myRows;
    for (int r = 0; r < rows; ++r)
    {
        activateRow(r);
        dueWires(r, &myTestedWires, false);
        OSTIK_Object *dispose = nullptr;
        pass(myActiveLines, dispose, false);
        passActive(dispose, false);
        dueWires(r, &myTestedWires, false);
        arrivals(r, dispose, false);
        deleteChain(dispose);
    }
    myCurrentRow = rows;
    // what is left writes its records: lines, polygons, then wires
    auto finish = [this](OSTIK_Object *o) {
        o->writePostScript(*this, myContext, *myPS);
        delete o;
    };
    for (OSTIK_Object *o = myActiveLines.head; o;)
    {
        OSTIK_Object *n = o->myNext;
        finish(o);
        o = n;
    }
    myActiveLines = List();
    for (OSTIK_Object *o : myActivePolys)
        finish(o);
    myActivePolys.clear();
    for (OSTIK_Object *o = myTestedWires.head; o;)
    {
        OSTIK_Object *n = o->myNext;
        finish(o);
        o = n;
    }
    myTestedWires = List();
    myPS->stroke();
    myPS->showPage();
    const bool ok = myPS->close();
    delete myPS;
    myPS = nullptr;
    myState = 2;
    return ok;
}

bool
OSTIK_Renderer::render()
{
    if (myState != 1)
        return false;
    return myPostScript ? renderPostScript() : renderImage();
}
