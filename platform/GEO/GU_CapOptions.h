#ifndef GU_CAPOPTIONS_H
#define GU_CAPOPTIONS_H

// End caps of a built tube: firstUCap closes the bottom, lastUCap the top.
// A tube primitive has one flag for both; either asks for it.
struct GU_CapOptions
{
    int firstUCap = 0;
    int lastUCap = 0;
    int firstVCap = 0;
    int lastVCap = 0;
    int pshapeU = 0;
    int pshapeV = 0;
};

#endif
