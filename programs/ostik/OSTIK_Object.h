#ifndef OSTIK_OBJECT_H
#define OSTIK_OBJECT_H

class OSTIK_FragmentRow;
class OSTIK_PSFile;
class OSTIK_RenderContext;
class OSTIK_Renderer;

// Base of everything the renderer draws.  The next link chains the object
// into whichever renderer list or row bucket holds it.
class OSTIK_Object
{
public:
    OSTIK_Object() = default;
    virtual ~OSTIK_Object() = default;
    OSTIK_Object(const OSTIK_Object &) = delete;
    OSTIK_Object &operator=(const OSTIK_Object &) = delete;

    // Files the object in the renderer's buckets (nonzero) or deletes it.
    virtual int addToRenderer(OSTIK_Renderer &r, OSTIK_RenderContext &ctx) = 0;
    // Contributes one row; nonzero when the object is finished.
    virtual int scanRow(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, OSTIK_FragmentRow &frow,
                        int row, int width) = 0;
    virtual void writePostScript(OSTIK_Renderer &r, OSTIK_RenderContext &ctx,
                                 OSTIK_PSFile &ps) = 0;

    // Clips the segment p-q (camera space) to the view widened by a
    // hundredth of a pixel; false when nothing is left.  With widths, the
    // width at a moved end is interpolated.
    static bool clipToView(const OSTIK_RenderContext &ctx, float *p, float *q, float *wp,
                           float *wq);

    OSTIK_Object *myNext = nullptr;
    int myFirstRow = 0;
    int myLastRow = 0;
};

#endif
