#include "TIVRO_AudioPanel.h"

#include "CL_Clip.h"
#include "TIVRO_Audio.h"
#include "UT_String.h"

#include <cstdio>

TIVRO_AudioPanel::TIVRO_AudioPanel(TIVRO_ViewerManager *viewer)
    : myOpenState(0.0), myLoad(0.0), myPath(""), myFrame(1.0), myAudioTime(0.0), myVolume(1.0),
      mySustain(1.0), myStretch(1.0), myAudioFps(30.0), myScrubFreq(45.0), myViewer(viewer)
{
    myLoad.addInterest(this, [this](UI_Value *) { load(); });
}

void
TIVRO_AudioPanel::set(UI_Value &v, double value)
{
    v.setValue(value);
    v.changed();
}

void
TIVRO_AudioPanel::show(const char *path, float volume, int frame, float time, int sustain, int stretch,
                       int rate, int scrubRate)
{
    set(myOpenState, 1);
    if (path)
    {
        myPath.setValue(path);
        myPath.changed();
    }
    set(myFrame, frame);
    set(myAudioTime, time);
    set(mySustain, sustain);
    set(myStretch, stretch);
    set(myAudioFps, rate);
    set(myVolume, volume);
    set(myScrubFreq, scrubRate);
}

bool
TIVRO_AudioPanel::load()
{
    UT_String path(UT_String::ALWAYS_DEEP, myPath.getString().c_str());
    path.expandVariables();
    const std::string file = path.buffer() ? path.buffer() : "";
    // A clip of its own: a failed test leaves the loaded audio alone.
    CL_Clip trial;
    if (trial.load(file.c_str()) != 0)
    {
        myMessage = "Cannot load audio file " + file +
                    "\nThe file may not exist at the specified location, or it may be in use by "
                    "another program.";
        std::fprintf(stderr, "Tivro: %s\n", myMessage.c_str());
        return false;
    }
    myMessage.clear();
    if (!TIVRO_Audio::setAudioSettings(file.c_str(), myFrame.getInt(), float(myAudioTime.getFloat()),
                                       float(myVolume.getFloat()), mySustain.getInt(), myStretch.getInt(),
                                       myAudioFps.getInt(), myScrubFreq.getInt(), true))
    {
        myMessage = "Cannot load audio file " + file + "\nThe audio and scrub rates must be 1 or more.";
        std::fprintf(stderr, "Tivro: %s\n", myMessage.c_str());
        return false;
    }
    set(myOpenState, 0);
    return true;
}
