/*
 * Remembers a slider position for each difference method, so going back to a method restores its
 * own position, and tells the viewer when the settings change.
 */
#include "IMGUI_DiffDialog.h"

#include "IMGUI_View2D.h"
#include "IMGUI_ViewerManager.h"

#include <algorithm>
#include <cmath>

IMGUI_DiffDialog::IMGUI_DiffDialog(IMGUI_ViewerManager *viewer)
    : myViewer(viewer), myMethod(IMGUI_View2D::COMPARE), myFactor{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f}
{
}

void
IMGUI_DiffDialog::setCurrentDiffMethod(int method)
{
    // The method indexes myFactor, so a number out of range must not be stored.
    myMethod = method >= IMGUI_View2D::COMPARE && method <= IMGUI_View2D::HIGHLIGHT
                   ? method
                   : int(IMGUI_View2D::COMPARE);
}

void
IMGUI_DiffDialog::setBlendFactor(float factor)
{
    myFactor[myMethod] = std::isfinite(factor) ? std::min(1.0f, std::max(0.0f, factor)) : 0.5f;
}

void
IMGUI_DiffDialog::blendChanged(void *)
{
    if (myViewer)
        myViewer->compareChanged(nullptr);
}
