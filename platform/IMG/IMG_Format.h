#ifndef IMG_FORMAT_H
#define IMG_FORMAT_H

// An image file format.  Every format object registers itself when it is
// made and is owned by the registry from then on (formats live until the
// process ends).  The registry is filled on first use: the built-in formats
// (every type the image library reads and writes itself) and the formats
// of the plug-ins found along the image plug-in path (IMG_PluginLoader).
// Lookups take no lock: the registry is meant for one thread.

#include "IMG_FileTypes.h"

class IMG_File;
class IMG_FileOptionList;
class IMG_Stat;
class UT_IStream;

class IMG_Format
{
public:
    IMG_Format();
    virtual ~IMG_Format();

    IMG_Format(const IMG_Format &) = delete;
    IMG_Format &operator=(const IMG_Format &) = delete;

    virtual const char *getFormatName() const = 0;
    virtual const char *getFormatLabel() const { return getFormatName(); }
    virtual const char *getFormatDescription() const { return getFormatName(); }
    virtual bool isPassThrough() const { return false; }
    virtual const char *getDefaultExtension() const { return nullptr; }
    // Where the format came from: the plug-in's path, or null when built in.
    virtual const char *getFormatLocation() const { return myLocation; }
    virtual bool checkExtension(const char *filename) const;
    // The first four bytes of a file as one word, byte 0 lowest.
    virtual bool checkMagic(unsigned int magic) const;
    // A test on the stream's first bytes (the stream is rewound after).
    virtual bool checkMagicSeekable(UT_IStream &is) const;
    virtual bool checkDevice(const char *name) const;
    // Sets of IMG_DataType and IMG_ColorModel bits.
    virtual int getSupportedTypes() const { return IMG_UCHAR; }
    virtual int getSupportedColorModels() const
        { return IMG_1CHAN | IMG_2CHAN | IMG_RGB | IMG_RGBA; }
    virtual void getMaxResolution(unsigned &x, unsigned &y) const;
    virtual bool isReadRandomAccess() const { return false; }
    virtual bool isWriteRandomAccess() const { return false; }
    virtual bool isTopFirst() const { return true; }
    virtual bool isLeftFirst() const { return true; }
    virtual bool isDataWindowSupported() const { return false; }
    virtual bool isDataWindowCropOnly() const { return false; }
    virtual bool isDataWindowStreakSupported() const { return false; }
    // Several planes of their own types in one file.
    virtual bool isDeepRasterSupported() const { return false; }
    virtual int getDeepRasterRGBASupport() const { return 0; }
    // Components of a plane pixel by pixel (true) or as runs (false).
    virtual bool isDataInterleaved() const { return true; }
    virtual bool canPlaneTypesDiffer() const { return false; }
    virtual const IMG_FileOptionList *getOptions() const;
    // True when this format should win over another that claims the same
    // file (the later registered wins by default).
    virtual bool resolvePriority(const IMG_Format *other) const;
    // A new file object in its closed state, owned by the caller.
    virtual IMG_File *createFile() const = 0;
    virtual bool isFormatOk(const IMG_Stat &stat) const;

    // True when the file name ends with one of the extensions (each with
    // its dot; the list ends with null), compared without regard to case.
    static bool matchExtensions(const char *filename, const char **extensions);

    // The registry.
    static int getNFormats();
    static const IMG_Format *getFormat(int i);
    // By format name (case-insensitive).
    static const IMG_Format *findFormatByName(const char *name);
    // By the file name's extension; with a description, only formats that
    // accept it (isFormatOk).
    static const IMG_Format *findFormat(const char *filename,
                                        const IMG_Stat *stat = nullptr);
    static const IMG_Format *findFormatByMagic(unsigned int magic);
    // By the first bytes of the stream, which is left at its start.
    static const IMG_Format *findFormatSeekable(UT_IStream &is);
    // Fills the registry (built-ins, then plug-ins) once; later calls do
    // nothing.  Lookups call it.
    static void initializeFormats();

private:
    const char *myLocation;
};

#endif
