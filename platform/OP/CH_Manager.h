#ifndef CH_MANAGER_H
#define CH_MANAGER_H

// The channel manager: the scene's frame rate and units.
//
// Frames start at 1 at time 0: sample(t) = t * fps + 1, time(f) =
// (f - 1) / fps.  Units: the host's length unit is getUnitLength() metres
// and its mass unit getUnitMass() kilograms; time is in seconds.  A unit
// description lists base units with integer exponents, separated by
// blanks: "m" length, "kg" mass, "s" time, the exponent written after the
// symbol ("m1 s-2"; a bare symbol has exponent 1).  Other words count as
// dimensionless.

#include "SYS_Types.h"

#include <string>

class CH_Manager
{
public:
    CH_Manager();

    fpreal64 getSamplesPerSec() const { return mySamplesPerSec; }
    // Ignores a rate that is not positive.
    void setSamplesPerSec(fpreal64 fps);
    fpreal64 getSecsPerSample() const { return 1.0 / mySamplesPerSec; }

    // The frame (fractional) at a time, the nearest whole frame, and the
    // time of a frame.
    fpreal64 getSample(fpreal64 time) const { return time * mySamplesPerSec + 1.0; }
    int getFrame(fpreal64 time) const;
    fpreal64 getTime(fpreal64 frame) const { return (frame - 1.0) / mySamplesPerSec; }

    fpreal64 getUnitLength() const { return myUnitLength; }
    fpreal64 getUnitMass() const { return myUnitMass; }
    // Ignore scales that are not positive.
    void setUnitLength(fpreal64 metres);
    void setUnitMass(fpreal64 kilograms);

    // The factor that turns a value in the host's units of the description
    // into metre-kilogram-second units (1 for null or empty), and back.
    fpreal64 scaleToMKS(const char *units) const;
    fpreal64 scaleFromMKS(const char *units) const;

    // Variables of text expanded at a time: $F the frame (nearest whole),
    // $FF the fractional frame, $T the time, $FPS the rate; others from
    // the environment.  No commands are run.
    std::string expandString(const char *text, fpreal64 time) const;

    // v rounded to the given number of significant digits (at least 1).
    static fpreal64 niceNumber(fpreal64 v, int digits = 6);

    // Option bits (0 to 31) that the channel editors read; what each one
    // means is theirs.  Bits outside the range are ignored.
    void setOptionBit(int bit, bool on)
    {
        if (bit >= 0 && bit < 32)
            myOptions = on ? (myOptions | (1u << bit)) : (myOptions & ~(1u << bit));
    }
    bool getOptionBit(int bit) const { return bit >= 0 && bit < 32 && (myOptions >> bit & 1u); }

private:
    fpreal64 mySamplesPerSec;
    fpreal64 myUnitLength;
    fpreal64 myUnitMass;
    uint32 myOptions = 0;
};

// The director's channel manager, or a process-wide one while there is no
// director.
CH_Manager *CHgetManager();

#endif
