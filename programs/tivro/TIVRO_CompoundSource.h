#ifndef TIVRO_COMPOUNDSOURCE_H
#define TIVRO_COMPOUNDSOURCE_H

// Several image sources played one after the other as one sequence.  The
// children lie end to end on one frame axis: the primary's frames keep
// their numbers, sequences appended follow it and sequences inserted in
// front take the frames before it.  Compound frame F belongs to child i
// when segmentStart(i) <= F < segmentStart(i + 1), which shows its own
// frame F + offset(i).  A child that cannot be opened, or gives no
// sequence, holds no frames.  The children are not owned.

#include "TIVRO_ImageSource.h"

#include <memory>
#include <vector>

class TIVRO_CompoundSource : public TIVRO_ImageSource
{
public:
    TIVRO_CompoundSource(TIVRO_WindowContext *viewer, int id);

    void setPrimary(TIVRO_ImageSource *child);
    void appendSequence(TIVRO_ImageSource *child);
    void prependSequence(TIVRO_ImageSource *child);
    void removeChild(TIVRO_ImageSource *child);
    // Moves the child one place earlier; false for the first or a child
    // not held.
    bool moveUp(TIVRO_ImageSource *child);
    void updateLayout();
    // Keeps a child alive as long as the compound (the viewer lets go of
    // the sources it combined).
    void holdChild(std::shared_ptr<TIL_ImageSource> child) { myHeld.push_back(std::move(child)); }

    int getNumChildren() const { return int(myChildren.size()); }
    TIVRO_ImageSource *getChild(int i) const { return myChildren[size_t(i)]; }
    TIVRO_ImageSource *getPrimary() const { return myPrimary; }
    int getSegmentStart(int i) const { return mySegmentStarts[size_t(i)]; }
    int getChildOffset(int i) const { return myChildOffsets[size_t(i)]; }
    int getTotalFrames() const { return myTotalFrames; }
    // The child holding compound frame f (-1: none).
    int childOfFrame(int f) const;

    bool open(int &token, int flag, double time) override;
    void close(int token) override;
    const TIL_Sequence *getSequenceInfo(double time) override;
    bool frameExists(int frame, bool exact) override;
    bool readImage(PXL_Raster &raster, int frame) override;
    std::string getSourceName() const override { return myJoinedName; }
    std::string getFullSourceName() const override { return myJoinedName; }
    bool isFileBased() const override;
    bool isCachingNeeded() const override { return true; }
    bool deleteFrame(int frame) override;
    void sourceChanged(bool notifyManager) override;
    void setCollapseBlack(bool on) override;
    void clearSequenceCache() override;
    void setFrameRate(float rate) override;

private:
    bool startOf(TIVRO_ImageSource *child, double time, int &start, int &length);
    void swapTemplate(TIVRO_ImageSource *child);

    std::vector<TIVRO_ImageSource *> myChildren;
    TIVRO_ImageSource *myPrimary;
    TIL_Sequence myCompoundSequence;
    std::string myJoinedName;
    int myPrimaryStart;
    std::vector<int> mySegmentStarts;
    std::vector<int> myChildOffsets;
    int myTotalFrames;
    int myPrependOffset;
    std::vector<std::shared_ptr<TIL_ImageSource>> myHeld;
};

#endif
