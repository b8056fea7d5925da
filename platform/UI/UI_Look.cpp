/*
 * The default look: one rectangle in constant colour 11, and no size preferences.
 */
#include "UI_Look.h"

#include "RE_Render.h"

void
UI_Look::render(RE_Render *r, short x, short y, short width, short height, void *)
{
    r->setConstantColor(11);
    r->rectf(x, y, x + width, y + height);
}

void
UI_Look::getPreferredSizes(int &, int &, int &, int &, int &, int &)
{
}
