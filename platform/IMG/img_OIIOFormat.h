#ifndef IMG_OIIOFORMAT_H
#define IMG_OIIOFORMAT_H

// The built-in formats: one per type the image-file library behind the
// stand-in reads or writes (PNG, TIFF, JPEG and the others it knows), all
// but EXR, which the IMG_EXRio plug-in serves.  Each holds one plane "C" of
// 1 to 4 interleaved components; no data windows.

#include "IMG_Format.h"
#include "UT_String.h"
#include "UT_StringArray.h"

#include <vector>

class img_OIIOFormat : public IMG_Format
{
public:
    // name: the library's format name ("png"); extensions: its list of
    // extensions without dots, separated by commas.
    img_OIIOFormat(const char *name, const char *extensions);
    ~img_OIIOFormat() override;

    // Makes one format per type the library knows (once).
    static void registerBuiltins();

    const char *getFormatName() const override { return myName.buffer(); }
    const char *getFormatDescription() const override
        { return myDescription.buffer(); }
    const char *getDefaultExtension() const override;
    bool checkExtension(const char *filename) const override;
    bool checkMagic(unsigned int magic) const override;
    int getSupportedTypes() const override { return myTypes; }
    int getSupportedColorModels() const override { return myModels; }
    bool isReadRandomAccess() const override { return true; }
    const IMG_FileOptionList *getOptions() const override;
    IMG_File *createFile() const override;

    // The library's own name of the format.
    const char *getLibraryName() const { return myLibraryName.buffer(); }

private:
    UT_String myName;
    UT_String myDescription;
    UT_String myLibraryName;
    UT_StringArray myExtensions; // with their dots
    std::vector<const char *> myExtensionList;
    int myTypes;
    int myModels;
};

#endif
