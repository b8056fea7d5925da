#ifndef OSTIK_DETAIL_H
#define OSTIK_DETAIL_H

#include "OSTIK_ClipObject.h"
#include "UT_Matrix4.h"

class GU_Detail;
class OSTIK_NamedGeometry;

// A placed geometry: at render time it only reports its screen bounds;
// when its first row comes up it builds itself once into triangles (with
// edge wires for outlines, silhouettes and creases) and curve segments.
class OSTIK_Detail : public OSTIK_ClipObject
{
public:
    OSTIK_Detail(const char *name, const UT_Matrix4 &xform, float lod);
    ~OSTIK_Detail() override;

    int addToRenderer(OSTIK_Renderer &r, OSTIK_RenderContext &ctx) override;
    int scanRow(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, OSTIK_FragmentRow &frow, int row,
                int width) override;
    void writePostScript(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, OSTIK_PSFile &ps) override;
    bool isOccluder(OSTIK_Renderer &r) override;
    int hideWire(OSTIK_Wire &, OSTIK_RenderContext &) override { return 1; }

    void build(OSTIK_Renderer &r);
    OSTIK_NamedGeometry *entry() const { return myEntry; }

    // Flattens an entry's geometry onto its UV attribute (once per entry).
    static void prepareUV(OSTIK_NamedGeometry *entry, const char *attrib);
    // The running polygon number (24 bits), for tests.
    static uint32 polygonCounter();
    static void buildRenderObjects(OSTIK_Renderer &r, GU_Detail *gdp, float lod);

private:
    OSTIK_NamedGeometry *myEntry;
    UT_Matrix4 myXform;
    float myLOD;
    int myBuilt = 0;
};

#endif
