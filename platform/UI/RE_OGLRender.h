#ifndef RE_OGLRENDER_H
#define RE_OGLRENDER_H

// The renderer the framework hands to looks.

#include "RE_Render.h"

class RE_OGLRender : public RE_Render
{
public:
    RE_OGLRender(QPainter *painter, int width, int height) : RE_Render(painter, width, height) {}
};

#endif
