#ifndef TIVRO_PRECACHER_H
#define TIVRO_PRECACHER_H

// Loads every frame and plane of a window's file sequences (or of one of
// them) into the image cache ahead of playback, with a progress dialog
// whose cancel button is read between images.  All the work is done
// while it is being constructed: build it as a local object.

#include "AP_Interface.h"
#include "UI_Value.h"

#include <functional>

class TIVRO_ImageSource;
class TIVRO_WindowContext;
class UI_Window;

class TIVRO_Precacher : public AP_Interface
{
public:
    static const char *const theUIFile;

    TIVRO_Precacher(TIVRO_WindowContext *viewer, TIVRO_ImageSource *source);
    ~TIVRO_Precacher() override;
    const char *className() const override { return "TIVRO_Precacher"; }
    void initApplication(UI_Manager *uims, int argc, const char **argv) override;

    void cancel() { myCancelled = true; }
    bool isCancelled() const { return myCancelled; }
    float getProgress() const { return float(myProgress.getFloat()); }
    const char *getFileText() const { return myFile.getString().c_str(); }
    int getTotal() const { return myTotal; }
    int getCount() const { return myCount; }

    // Called where the dialog lets the interface handle pending events
    // (before each image); for callers that watch or cancel the run.
    typedef std::function<void(TIVRO_Precacher &)> DrainFn;
    static void setDrainFunction(DrainFn fn);

private:
    void run(TIVRO_WindowContext *viewer, TIVRO_ImageSource *source);
    void drain();

    UI_Value myOpen, myCancel, myFile, myProgress;
    UI_Window *myWindow;
    int myTotal;
    int myCount;
    bool myCancelled;
};

#endif
