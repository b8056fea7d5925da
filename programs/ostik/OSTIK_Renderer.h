#ifndef OSTIK_RENDERER_H
#define OSTIK_RENDERER_H

#include "OSTIK_ActiveIndex.h"
#include "OSTIK_HideIndex.h"
#include "OSTIK_RenderContext.h"
#include "SYS_Types.h"

#include <string>
#include <vector>

class OSTIK_ClipObject;
class OSTIK_FragmentRow;
class OSTIK_ImageOut;
class OSTIK_Object;
class OSTIK_PSFile;
class OSTIK_Wire;

// Draws the render objects of one picture row by row, from the lowest row
// up: objects wait in per-row buckets until their first row, wires go
// through the hidden-line pass when they come due, the active objects give
// fragments to the row, and each finished row goes to the image (or, in
// PostScript mode, the objects write vector records).  Owns every object
// handed to it.
class OSTIK_Renderer
{
public:
    OSTIK_Renderer();
    ~OSTIK_Renderer();
    OSTIK_Renderer(const OSTIK_Renderer &) = delete;
    OSTIK_Renderer &operator=(const OSTIK_Renderer &) = delete;

    void setShadingModel(int model);
    int getShadingModel() const { return myShadingModel; }
    void setClipping(float n, float f) { myContext.setClipping(n, f); }
    void setLineWidth(float w) { myContext.setLineWidth(w); }
    void setJitter(float j) { myContext.setJitter(j); }
    void setWindow(float x0, float x1, float y0, float y1) { myContext.setWindow(x0, x1, y0, y1); }
    void setCrop(float x0, float x1, float y0, float y1) { myContext.setCrop(x0, x1, y0, y1); }
    void setSmoothing(int on) { myContext.setSmoothing(on); }
    void setPostScript(int on)
    {
        myPostScript = on;
        myContext.setPostScript(on);
    }
    void setFrame(float frame) { OSTIK_RenderContext::setSeed(frame); }
    void setUVAttribute(const char *name);
    const char *getUVAttribute() const { return myUV.empty() ? nullptr : myUV.c_str(); }

    bool open(const char *name, int width, int height, float zoom, float aspect, int ortho,
              float orthoWidth);
    bool render();

    bool addPolygon(OSTIK_ClipObject *obj);
    bool addLine(OSTIK_Object *obj);
    bool addWire(OSTIK_Wire *obj);

    OSTIK_RenderContext &context() { return myContext; }
    int currentRow() const { return myCurrentRow; }
    // Most hidden-line tests one bucket of wires may take per wire it
    // started with (pieces split off count too); past it, the remaining
    // pieces are kept as they are.
    void setWireTestLimit(int perWire) { myWireTestLimit = perWire; }
    // The rendered image, top row first (image mode, after render).
    const std::vector<uint8> &frame() const { return myFrame; }

    float myLODMultiplier = 1.0f;
    int myState = 0;
    int myPostScript = 0;
    int myPostScriptPolys = 0;
    int myConsolidate = 1;

private:
    struct List
    {
        OSTIK_Object *head = nullptr;
        OSTIK_Object *tail = nullptr;
    };
    static void append(List &l, OSTIK_Object *chain);
    static OSTIK_Object *take(OSTIK_Object *&head);
    void hideLines(OSTIK_Object *&chain);
    bool hideWire(OSTIK_Wire *wire);
    bool hideByList(int r, OSTIK_Wire *wire);
    bool hideBy(OSTIK_ClipObject *p, OSTIK_Wire *wire);
    static void deleteChain(OSTIK_Object *o);
    void dueWires(int r, List *survivors, bool toLineBucket);
    int bucketFor(OSTIK_Object *obj);
    bool push(std::vector<OSTIK_Object *> &buckets, OSTIK_Object *obj);
    void activateRow(int r);
    bool pass(List &l, OSTIK_Object *&dispose, bool image);
    void passActive(OSTIK_Object *&dispose, bool image);
    void passObject(OSTIK_Object *o, bool image, bool &done);
    void activate(OSTIK_Object *chain);
    void arrivals(int r, OSTIK_Object *&dispose, bool image);
    bool renderImage();
    bool renderPostScript();

    List myActiveLines, myTestedWires;
    // in the order they joined
    std::vector<OSTIK_Object *> myActivePolys;
    std::vector<OSTIK_Object *> myLineBuckets;
    std::vector<OSTIK_Object *> myWireBuckets;
    std::vector<List> myPolyBuckets;
    OSTIK_ImageOut *myImage = nullptr;
    OSTIK_PSFile *myPS = nullptr;
    OSTIK_RenderContext myContext;
    OSTIK_FragmentRow *myRow = nullptr;
    int myShadingModel = 0;
    std::string myUV;
    std::vector<uint8> myOutRow;
    std::vector<uint8> myFrame;
    int myCurrentRow = 0;
    int myWireTestLimit = 4096;
    // the polygon lists binned by column for the hidden-line pass: the
    // active list's, kept up to date, and each row bucket's, rebuilt when
    // the bucket changed
    OSTIK_ActiveIndex myActiveIndex;
    std::vector<OSTIK_HideIndex> myBucketIndex;
    std::vector<uint64> myBucketVersion;
    std::vector<OSTIK_HideIndex::Entry> myCandidates;
    int64 myWireTests = 0, myWireTestBudget = 0;
};

#endif
