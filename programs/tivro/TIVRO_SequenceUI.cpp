#include "TIVRO_SequenceUI.h"
#include "TIVRO_InterfaceFile.h"

#include "IMGUI_FileDialog.h"

#include "TIL_Sequence.h"
#include "TIVRO_CompoundSource.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SequenceList.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UI_InputField.h"
#include "UI_Text.h"
#include "UI_TriggerButton.h"

#include <cmath>
#include <cstdio>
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
        if (TIVRO_WindowContext *v = dynamic_cast<TIVRO_WindowContext *>(*it))
            f(v);
}
} // namespace

TIVRO_SequenceUI::TIVRO_SequenceUI(TIVRO_SequenceList *owner,
                                   std::shared_ptr<TIL_ImageSource> source, int index,
                                   bool background, bool member, int memberStart)
    : AP_Interface("TIVRO_SequenceUI"), myOwner(owner), myParent(nullptr), myHeld(std::move(source)),
      mySource(dynamic_cast<TIVRO_ImageSource *>(myHeld.get())), myIndex(index),
      myBackground(background), myMember(member), mySequenceName(""), myLockRange(0.0),
      myStartFrame(1.0), myEndFrame(1.0), myFrameRate(24.0), myFrameStep(1.0),
      myOverrideStart(0.0), myRangeStart(1.0), myHoldFrame(0.0), myCompare(0.0), myCurrent(0.0),
      myChildFlag(0.0), myAspectRatio(1.0), myFlip(0.0), myDelete(0.0), myRefresh(0.0),
      myReorder(0.0), myAssign(0.0), mySave(0.0)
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
        everyWindowLastFirst([](TIVRO_WindowContext *w) { w->refresh(true); });
    });
    myFrameStep.addInterest(this, [this](UI_Value *v) {
        if (mySource)
            mySource->setFrameStep(v->getInt());
    });
    myFlip.addInterest(this, [this](UI_Value *v) {
        if (!mySource)
            return;
        mySource->setFlip(v->getInt() != 0);
        everyWindowLastFirst([](TIVRO_WindowContext *w) { w->refresh(false); });
    });
    myDelete.addInterest(this, [this](UI_Value *) { deleteSequence(); });
    myRefresh.addInterest(this, [this](UI_Value *) { refreshSequence(); });
    myReorder.addInterest(this, [this](UI_Value *) { moveUp(); });
    myAssign.addInterest(this, [this](UI_Value *) { assignFrameRange(); });
    mySave.addInterest(this, [this](UI_Value *) { saveSequence(); });
    // The interface file's values (its window is built here).
    for (const char *name : {"sequenceName", "lockRange", "startFrame", "endFrame", "frameRate",
                             "frameStep", "overrideStart", "rangeStart", "holdFrame", "toggleFlip",
                             "compare.val", "current.val", "childflag.val", "aspectRatio",
                             "deleteSequence", "refreshSequence", "reorderSequence", "assignFrameRange",
                             "saveSequence"})
        bindValue(name, &value(name));
    std::string path;
    if (TIVRO_InterfaceFile::read(*this, theUIFile, path) ==
        TIVRO_InterfaceFile::UNPARSED)
        std::fprintf(stderr, "tivro: cannot read the interface file %s\n", path.c_str());
}

const char *const TIVRO_SequenceUI::theUIFile = "tivro9.0.653/TIVRO_SequenceUI.ui";

bool
TIVRO_SequenceUI::isGadgetEnabled(const char *name) const
{
    const std::string n = name;
    if (myBackground && (n == "deleteSequence" || n == "reorderSequence" || n == "saveSequence"))
        return false;
    if (myMember)
        for (const char *off : {"lockRange", "startFrame", "endFrame", "overrideStart", "rangeStart",
                                "frameRate", "collapseBlack", "compare.val", "assignFrameRange",
                                "holdFrame"})
            if (n == off)
                return false;
    if ((!mySource || !mySource->isFileBased()) &&
        (n == "refreshSequence" || n == "toggleFlip" || n == "collapseBlack"))
        return false;
    return !(myIndex == 0 && n == "reorderSequence");
}

UI_Feel *
TIVRO_SequenceUI::makeRowFeel()
{
    UI_Feel *row = new UI_Feel(UI_Feel::ROW);
    row->setSpacing(0.06);
    auto add = [&](UI_Feel *gadget, const char *name) {
        gadget->setValue(&value(name));
        gadget->enable(isGadgetEnabled(name));
        row->appendChild(gadget);
        return gadget;
    };
    auto toggle = [&](const char *label, const char *name) {
        UI_TriggerButton *b = new UI_TriggerButton(label, UI_TriggerButton::TOGGLE);
        add(b, name);
        b->valueChanged(&value(name));
    };
    auto button = [&](const char *label, const char *name) {
        add(new UI_TriggerButton(label, UI_TriggerButton::MOMENTARY), name);
    };
    auto field = [&](const char *label, const char *name, UI_InputField::Kind kind) {
        add(new UI_InputField(label, &value(name), kind), name);
    };
    UI_Text *name = new UI_Text(mySequenceName.getString().c_str());
    name->setValue(&mySequenceName);
    name->setMinWidth(myMember ? 4.0 : 3.5);
    row->appendChild(name);
    toggle("Current", "current.val");
    toggle("Compare", "compare.val");
    toggle("Lock", "lockRange");
    field("Start", "startFrame", UI_InputField::INTEGER);
    field("End", "endFrame", UI_InputField::INTEGER);
    field("Rate", "frameRate", UI_InputField::FLOAT);
    field("Step", "frameStep", UI_InputField::INTEGER);
    toggle("Start At", "overrideStart");
    field(myMember ? "Starts At" : "", "rangeStart", UI_InputField::INTEGER);
    toggle("Flip", "toggleFlip");
    button("Refresh", "refreshSequence");
    field("Aspect", "aspectRatio", UI_InputField::FLOAT);
    button("Delete", "deleteSequence");
    button("Up", "reorderSequence");
    button("Save", "saveSequence");
    button("Use Range", "assignFrameRange");
    return row;
}

bool
TIVRO_SequenceUI::saveSequence()
{
    auto &all = IMGUI_ViewerManager::theManagers;
    if (myBackground || !myHeld || all.empty())
        return false;
    if (!mySaveDialog)
        mySaveDialog.reset(new IMGUI_FileDialog(all.front()));
    mySaveDialog->open(myHeld, "Save ", IMGUI_FileDialog::SAVE_SEQUENCE);
    return true;
}

void
TIVRO_SequenceUI::deleteSequence()
{
    if (myBackground || !mySource)
        return;
    if (myMember)
    {
        if (!myParent)
            return;
        TIVRO_CompoundSource *parent = myParent;
        parent->removeChild(mySource);
        everyWindowLastFirst([parent](TIVRO_WindowContext *w) {
            if (parent->getNumChildren() == 0)
                for (int i = 0; i < w->manager().getNumSources(); ++i)
                    if (w->manager().getSource(i) == parent)
                    {
                        w->manager().removeSource(i);
                        break;
                    }
            w->refresh(false);
        });
    }
    else
    {
        // Removed once through the last window, which removes it from all.
        auto &all = IMGUI_ViewerManager::theManagers;
        if (!all.empty())
            if (TIVRO_WindowContext *last = dynamic_cast<TIVRO_WindowContext *>(all.back()))
                if (myIndex < last->manager().getNumSources())
                    last->manager().removeSource(myIndex);
        everyWindowLastFirst([](TIVRO_WindowContext *w) { w->refresh(false); });
    }
    if (myOwner)
        myOwner->scheduleRebuild();
}

void
TIVRO_SequenceUI::refreshSequence()
{
    if (!mySource)
        return;
    mySource->sourceChanged(true);
    rangeChanged();
    startChanged();
}

void
TIVRO_SequenceUI::moveUp()
{
    if (myIndex == 0 || myBackground)
        return;
    if (myMember)
    {
        if (!myParent || !myParent->moveUp(mySource))
            return;
        everyWindowLastFirst([](TIVRO_WindowContext *w) { w->refresh(false); });
    }
    else
        everyWindowLastFirst([this](TIVRO_WindowContext *w) {
            w->manager().swapSources(myIndex - 1, myIndex);
            w->refresh(false);
        });
    if (myOwner)
        myOwner->scheduleRebuild();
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
                  {"aspectRatio", &myAspectRatio},   {"toggleFlip", &myFlip},
                  {"deleteSequence", &myDelete},     {"refreshSequence", &myRefresh},
                  {"reorderSequence", &myReorder},   {"assignFrameRange", &myAssign},
                  {"saveSequence", &mySave}};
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
    everyWindowLastFirst([](TIVRO_WindowContext *w) { w->refresh(false); });
}

void
TIVRO_SequenceUI::startChanged()
{
    if (!mySource || myMember)
        return;
    myRangeStart.refresh();
    mySource->setStartOverride(myOverrideStart.getInt() != 0, nearest(myRangeStart.getFloat()));
    everyWindowLastFirst([](TIVRO_WindowContext *w) { w->refresh(false); });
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
    everyWindowLastFirst([&](TIVRO_WindowContext *w) {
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
        everyWindowLastFirst([this](TIVRO_WindowContext *w) {
            w->manager().setTemplateSource(mySource);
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
        everyWindowLastFirst([this](TIVRO_WindowContext *w) {
            for (int i = 0; i < w->manager().getNumSources(); ++i)
                if (w->manager().getSource(i) == mySource)
                    w->manager().setCurrentSourceIndex(i);
            w->refresh(false);
        });
}
