#ifndef IMG_FILEPARMS_H
#define IMG_FILEPARMS_H

// What a caller asks of IMG_File::open and IMG_File::create beyond the
// file's own description: the data type of the caller's buffers, their
// layout, the planes to read and the format's options.

#include "IMG_FileTypes.h"
#include "UT_StringArray.h"

class IMG_FileParms
{
public:
    IMG_FileParms();

    // Every plane of the caller's buffers has this type (IMG_DT_ANY: the
    // file's own types).
    void setDataType(IMG_DataType type) { myDataType = type; }
    IMG_DataType getDataType() const { return myDataType; }

    // Interleaved buffers (the default) hold each plane's components pixel
    // by pixel; otherwise each component is a run of data-width values.
    void setInterleaved(bool on) { myInterleaved = on; }
    bool isInterleaved() const { return myInterleaved; }

    // Plane names (separated by blanks) to read; all planes when none.
    void selectPlanes(const char *names);
    bool isPlaneSelected(const char *name) const;
    bool hasPlaneSelection() const { return myPlanes.entries() > 0; }
    const UT_StringArray &getPlaneSelection() const { return myPlanes; }

    // Options handed to the file (a null value removes one).
    void setOption(const char *token, const char *value);
    const char *getOption(const char *token) const;
    int getOptionCount() const { return myOptionTokens.entries(); }
    const char *getOptionToken(int i) const;
    const char *getOptionValue(int i) const;

private:
    IMG_DataType myDataType;
    bool myInterleaved;
    UT_StringArray myPlanes;
    UT_StringArray myOptionTokens;
    UT_StringArray myOptionValues;
};

#endif
