#ifndef IMGUI_DIFFDIALOG_H
#define IMGUI_DIFFDIALOG_H

// The difference display's settings of a viewer: the method (the modes
// of IMGUI_View2D::DiffMode) and a slider position for each method, 0.5
// for the splits and the blend, 0 for the highlight.  blendChanged hands
// them to the viewer's 2D view.

class IMGUI_ViewerManager;

class IMGUI_DiffDialog
{
public:
    explicit IMGUI_DiffDialog(IMGUI_ViewerManager *viewer);

    // A method out of range is the compare method.
    void setCurrentDiffMethod(int method);
    int getCurrentDiffMethod() const { return myMethod; }
    // The slider position of the current method, clamped to 0..1.
    void setBlendFactor(float factor);
    float getBlendFactor() const { return myFactor[myMethod]; }
    void blendChanged(void *originator);

private:
    IMGUI_ViewerManager *myViewer;
    int myMethod;
    float myFactor[6];
};

#endif
