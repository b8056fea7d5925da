#include "TIVRO_SequenceUI.h"

#include "TIL_Sequence.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_ViewerManager.h"

#include <cmath>
#include <cstring>

namespace
{
int
nearest(double x)
{
    return int(std::floor(x + 0.5));
}

template <typename F>
void
everyWindowLastFirst(F f)
{
    auto &all = IMGUI_ViewerManager::theManagers;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (TIVRO_ViewerManager *v = dynamic_cast<TIVRO_ViewerManager *>(*it))
            f(v);
}
} // namespace

TIVRO_SequenceUI::TIVRO_SequenceUI(TIVRO_SequenceManager *owner,
                                   std::shared_ptr<TIL_ImageSource> source, int index,
                                   bool background, bool member, int memberStart)
    : AP_Interface("TIVRO_SequenceUI"), myOwner(owner), myHeld(std::move(source)),
      mySource(dynamic_cast<TIVRO_ImageSource *>(myHeld.get())), myIndex(index),
      myBackground(background), myMember(member), mySequenceName(""), myLockRange(0.0),
      myStartFrame(1.0), myEndFrame(1.0), myFrameRate(24.0), myFrameStep(1.0),
      myOverrideStart(0.0), myRangeStart(1.0), myHoldFrame(0.0), myCompare(0.0), myCurrent(0.0),
      myChildFlag(0.0), myAspectRatio(1.0)
{
    loadFromSource(false);
    myChildFlag.setValue(member ? 1.0 : 0.0);
    myChildFlag.changed();
    if (member)
    {
        myRangeStart.setValue(double(memberStart));
        myRangeStart.changed();
    }
    myLockRange.addInterest(this, [this](UI_Value *) { rangeChanged(); });
    myStartFrame.addInterest(this, [this](UI_Value *) { rangeChanged(); });
    myEndFrame.addInterest(this, [this](UI_Value *) { rangeChanged(); });
    myOverrideStart.addInterest(this, [this](UI_Value *) { startChanged(); });
    myRangeStart.addInterest(this, [this](UI_Value *) {
        if (!myMember)
            startChanged();
    });
    myFrameRate.addInterest(this, [this](UI_Value *v) {
        if (!mySource)
            return;
        mySource->setFrameRate(float(v->getFloat()));
        everyWindowLastFirst([](TIVRO_ViewerManager *w) { w->refresh(true); });
    });
    myFrameStep.addInterest(this, [this](UI_Value *v) {
        if (mySource)
            mySource->setFrameStep(v->getInt());
    });
}

TIVRO_SequenceUI::~TIVRO_SequenceUI() = default;

UI_Value &
TIVRO_SequenceUI::value(const char *name)
{
    const struct
    {
        const char *name;
        UI_Value *value;
    } values[] = {{"sequenceName", &mySequenceName}, {"lockRange", &myLockRange},
                  {"startFrame", &myStartFrame},     {"endFrame", &myEndFrame},
                  {"frameRate", &myFrameRate},       {"frameStep", &myFrameStep},
                  {"overrideStart", &myOverrideStart}, {"rangeStart", &myRangeStart},
                  {"holdFrame", &myHoldFrame},       {"compare.val", &myCompare},
                  {"current.val", &myCurrent},       {"childflag.val", &myChildFlag},
                  {"aspectRatio", &myAspectRatio}};
    for (const auto &v : values)
        if (std::strcmp(v.name, name) == 0)
            return *v.value;
    return mySequenceName;
}

void
TIVRO_SequenceUI::loadFromSource(bool notify)
{
    if (!mySource)
        return;
    int token = 0;
    mySource->open(token, 0, 1.23456e18);
    const std::string name = mySource->getFullSourceName();
    const TIL_Sequence *seq = mySource->getSequence(0);
    if (seq)
    {
        int start = mySource->getFirstFrame(), end = mySource->getLastFrame();
        if (mySource->isStartOverridden())
        {
            myRangeStart.setValue(double(mySource->getRangeStart()));
            myOverrideStart.setValue(1.0);
        }
        else
        {
            myRangeStart.setValue(double(seq->getStart()));
            myOverrideStart.setValue(0.0);
        }
        if (mySource->isRangeLocked())
        {
            myLockRange.setValue(1.0);
            start = mySource->getStartFrame();
            end = mySource->getEndFrame();
        }
        myStartFrame.setValue(double(start));
        myEndFrame.setValue(double(end));
        myHoldFrame.setValue(double(seq->getExtendBefore()));
    }
    myFrameRate.setValue(double(mySource->getFrameRate()));
    myFrameStep.setValue(double(mySource->getFrameStep()));
    mySequenceName.setValue(myBackground ? (name + "   (Background)").c_str() : name.c_str());
    const float aspect = mySource->getPixelAspect() > 0 ? mySource->getPixelAspect()
                                                        : (seq ? seq->getAspect() : 1.0f);
    myAspectRatio.setValue(double(aspect));
    if (notify)
        for (UI_Value *v : {&myStartFrame, &myEndFrame, &myFrameRate, &myFrameStep, &mySequenceName,
                            &myHoldFrame, &myRangeStart, &myOverrideStart, &myAspectRatio})
            v->changed();
    mySource->close(token);
}

void
TIVRO_SequenceUI::rangeChanged()
{
    if (!mySource || myMember)
        return;
    int start = myStartFrame.getInt(), end = myEndFrame.getInt();
    if (start > end)
        std::swap(start, end);
    myStartFrame.refresh();
    myEndFrame.refresh();
    mySource->setFrameRange(myLockRange.getInt() != 0, start, end);
    everyWindowLastFirst([](TIVRO_ViewerManager *w) { w->refresh(false); });
}

void
TIVRO_SequenceUI::startChanged()
{
    if (!mySource || myMember)
        return;
    myRangeStart.refresh();
    mySource->setStartOverride(myOverrideStart.getInt() != 0, nearest(myRangeStart.getFloat()));
    everyWindowLastFirst([](TIVRO_ViewerManager *w) { w->refresh(false); });
}

void
TIVRO_SequenceUI::rangeInViewer(float start, int length, float rate, float viewerRate, int &first,
                                int &last)
{
    first = int(std::floor((start - 1) / rate * viewerRate)) + 1;
    last = int(std::floor((start + length - 2) / rate * viewerRate)) + 1;
}

void
TIVRO_SequenceUI::assignFrameRange()
{
    if (!mySource)
        return;
    int token = 0;
    mySource->open(token, 0, theCurrentTime);
    const TIL_Sequence *seq = mySource->getSequence(theCurrentTime);
    float start = 0, rate = 0;
    int length = 0;
    if (seq)
    {
        start = seq->getStart();
        length = seq->getLength();
        rate = seq->getFrameRate();
    }
    mySource->close(token);
    // A sequence without a rate has no range in the viewer.
    if (!seq || !(rate > 0))
        return;
    int first, last;
    rangeInViewer(start, length, rate, theFrameRate, first, last);
    everyWindowLastFirst([&](TIVRO_ViewerManager *w) {
        w->setBarRange(first, last);
        w->refresh(false);
    });
}

void
TIVRO_SequenceUI::setCompare(bool on)
{
    if (myCompare.getInt() != int(on))
    {
        myCompare.setValue(on ? 1.0 : 0.0);
        myCompare.changed();
    }
    if (on)
        everyWindowLastFirst([this](TIVRO_ViewerManager *w) {
            w->setTemplateSource(mySource);
            w->refresh(false);
        });
}

void
TIVRO_SequenceUI::setCurrent(bool on)
{
    if (myCurrent.getInt() != int(on))
    {
        myCurrent.setValue(on ? 1.0 : 0.0);
        myCurrent.changed();
    }
    if (on)
        everyWindowLastFirst([this](TIVRO_ViewerManager *w) {
            for (int i = 0; i < w->getNumSources(); ++i)
                if (w->getSource(i) == mySource)
                    w->setCurrentSourceIndex(i);
            w->refresh(false);
        });
}
