/*
 * Clips a line segment in place against the view's near, far and four side planes, one after
 * another, stopping at the first plane that leaves nothing.
 */
#include "OSTIK_Object.h"

#include "OSTIK_RenderContext.h"

static bool
clipPlane(float *p, float *q, float *wp, float *wq, float a, float b, float c, float d)
{
    const float sp = a * p[0] + b * p[1] + c * p[2] + d;
    const float sq = a * q[0] + b * q[1] + c * q[2] + d;
    // NaN counts as outside, so it never reaches a conversion
    const bool outp = !(sp <= 0);
    const bool outq = !(sq <= 0);
    if (outp && outq)
        return false;
    if (!outp && !outq)
        return true;
    float *out = outp ? p : q;
    const float *in = outp ? q : p;
    const float sout = outp ? sp : sq, sin = outp ? sq : sp;
    // One end is outside here, so t is the share of the way from that end to the plane: values 3
    // and -1 give 3/4, and the end moves three quarters of the way to the other.
    const float t = sout / (sout - sin);
    for (int i = 0; i < 3; ++i)
        out[i] = out[i] * (1 - t) + in[i] * t;
    if (wp && wq)
    {
        float *wout = outp ? wp : wq;
        const float win = outp ? *wq : *wp;
        *wout = *wout * (1 - t) + win * t;
    }
    return true;
}

bool
OSTIK_Object::clipToView(const OSTIK_RenderContext &ctx, float *p, float *q, float *wp, float *wq)
{
    if (!clipPlane(p, q, wp, wq, 0, 0, -1, ctx.myNear))
        return false;
    if (!clipPlane(p, q, wp, wq, 0, 0, 1, -ctx.myFar))
        return false;
    const float mx = 0.01f * ctx.myDx, my = 0.01f * ctx.myDy;
    if (ctx.myOrtho)
        return clipPlane(p, q, wp, wq, -1, 0, 0, ctx.myXmin - mx) &&
               clipPlane(p, q, wp, wq, 1, 0, 0, -ctx.myXmax - mx) &&
               clipPlane(p, q, wp, wq, 0, 1, 0, -ctx.myYmax - my) &&
               clipPlane(p, q, wp, wq, 0, -1, 0, ctx.myYmin - my);
    // The limit is scaled by depth instead of dividing by it: x/z >= xmin becomes -x + xmin*z <=
    // 0, which holds for positive z.
    return clipPlane(p, q, wp, wq, -1, 0, ctx.myXmin - mx, 0) &&
           clipPlane(p, q, wp, wq, 1, 0, -ctx.myXmax - mx, 0) &&
           clipPlane(p, q, wp, wq, 0, 1, -ctx.myYmax - my, 0) &&
           clipPlane(p, q, wp, wq, 0, -1, ctx.myYmin - my, 0);
}
