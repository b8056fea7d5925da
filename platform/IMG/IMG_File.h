#ifndef IMG_FILE_H
#define IMG_FILE_H

// An open image file.  Callers open files for reading with open() and make
// new ones with create(); both choose the format (by the file's first bytes
// or its extension when none is given) and return a file object owned by
// the caller, or null with an error added to the error manager.
//
// The caller's buffers follow getStat(): one row of the data window per
// scanline (scanline 0 is the top row), planes at IMG_Stat::planeOffset,
// components interleaved unless IMG_FileParms asks for runs, in the data
// type IMG_FileParms asks for.  The file converts between that and what its
// format stores (types, layout, planes it cannot hold, data windows it
// cannot store).  Rows are written top first.
//
// Formats derive their file objects from this class: the base keeps the
// file's own description in myStat and calls the protected virtual
// operations below with buffers in the format's own layout.

#include "IMG_FileTypes.h"
#include "IMG_Stat.h"
#include "SYS_Types.h"
#include "UT_String.h"
#include "UT_StringArray.h"

#include <vector>

class IMG_FileParms;
class IMG_Format;
class IMG_Plane;
class UT_FileReplacer;

class IMG_File
{
public:
    virtual ~IMG_File();

    IMG_File(const IMG_File &) = delete;
    IMG_File &operator=(const IMG_File &) = delete;

    static IMG_File *open(const char *filename,
                          const IMG_FileParms *parms = nullptr,
                          const IMG_Format *format = nullptr);
    static IMG_File *create(const char *filename, const IMG_Stat &stat,
                            const IMG_FileParms *parms = nullptr,
                            const IMG_Format *format = nullptr);

    // The image as the caller's buffers see it.
    const IMG_Stat &getStat() const;
    const IMG_Format *getFormat() const { return myFormat; }
    bool isReading() const { return myMode == READING; }
    bool isWriting() const { return myMode == WRITING; }

    // One scanline of one plane (null: every plane) into the buffer; the
    // plane is one of getStat()'s.
    bool readIntoBuffer(int y, void *buffer, const IMG_Plane *plane = nullptr);
    bool read(int y, void *buffer, const IMG_Plane *plane = nullptr)
        { return readIntoBuffer(y, buffer, plane); }
    // Every scanline of the plane (null: every plane), rows one after the
    // other.
    bool readImage(void *buffer, const IMG_Plane *plane = nullptr);
    // The next scanline of every plane.
    bool write(int y, const void *buffer, const IMG_Plane *plane = nullptr);
    bool writeImage(const void *buffer);
    // Finishes the file (a file being written is complete on disk after
    // it); true when it closed cleanly and, for a file being written, every
    // row went out.  Later calls do nothing and answer true.  A file being
    // written is made beside its name and replaces it only here: an earlier
    // file stays until the new one is whole.
    bool close();

    // Options: what the caller set, what the reader found.  Null when unset.
    void setOption(const char *token, const char *value);
    const char *getOption(const char *token) const;

    // Error flag: set by the first failed read, write or close.
    bool hasError() const { return myError; }
    const char *getErrorMessage() const { return myErrorText.nonNullBuffer(); }
    void clearError();

    bool isPlaneSelected(int index) const;
    bool isPlaneSelected(const IMG_Plane &plane) const
        { return isPlaneSelected(plane.getPlaneIndex()); }

    // Overridden by formats, in this order.
    virtual const char *className() const { return "IMG_File"; }
    // Extra lines about the file for information displays.
    virtual void getAdditionalInfo(UT_String &text);
    // Gives up a file being written: it is closed without its missing rows
    // and removed.  Nothing happens to a file being read.
    virtual void abortWrite();
    virtual bool isTopFirst() const;
    virtual bool isLeftFirst() const;
    virtual bool randomReadAccessRequired() const { return false; }
    virtual bool readTile(int x1, int y1, int x2, int y2, void *buffer);
    virtual bool writeTile(int x1, int y1, int x2, int y2, const void *buffer);
    // The file this one wraps, null for a file of its own.
    virtual IMG_File *getBaseFile() const { return nullptr; }

protected:
    IMG_File();

    // Reads the header of the file named in myStat and fills myStat.
    virtual bool open();
    virtual bool openPostMagic() { return open(); }
    virtual bool openFile(const char *filename);
    // One scanline of the selected planes, in the format's layout (or the
    // one setReadInterleaved agreed to).
    virtual bool readScanline(int y, void *buffer) = 0;
    // Scanlines [y, y + rows) the same way, each yStride bytes after the
    // one before; the default reads them one at a time.
    virtual bool readScanlines(int y, int rows, void *buffer, int64 yStride);
    // Asked once the file is open, when the caller's buffers hold each
    // plane's components the other way from the format's layout:
    // interleaved per pixel (true) or in runs.  True when readScanline will
    // deliver them that way from now on; the default keeps the format's.
    virtual bool setReadInterleaved(bool) { return false; }
    // The same for the rows handed to writeScanline, asked before the file
    // is created.
    virtual bool setWriteInterleaved(bool) { return false; }
    // One scanline of one plane, into a buffer of that plane's row.
    virtual bool readPlaneScanline(int y, void *buffer, const IMG_Plane &plane);
    virtual bool createFile(const char *filename, const IMG_Stat &stat);
    // Writes the header for the description (the format's own types and
    // planes) and keeps it in myStat.
    virtual bool create(const IMG_Stat &stat);
    virtual bool writeScanline(int y, const void *buffer);
    virtual bool writePlaneScanline(int y, const void *buffer,
                                    const IMG_Plane &plane);
    virtual bool closeFile() { return true; }
    virtual bool isPassThrough() const { return false; }
    virtual void computeCommonData() {}
    virtual void finishedScanline(int) {}
    // Where the format already holds native scanline y (the layout
    // readScanline delivers), so that rows convert from there without a
    // copy: row stays valid until the next read call.  Null row when it
    // holds none (readScanline is used); false when the row cannot be read.
    virtual bool peekScanline(int y, const void *&row);

    // Marks the planes to read from the caller's selection.
    void selectPlanesToRead();
    // Sets the error flag and adds the message to the error manager.
    void setError(const char *message);

    // The file's own description, in the format's types and planes.
    IMG_Stat myStat;

private:
    enum Mode { CLOSED, READING, WRITING };

    // A new file of format with parms' options set, or null with cannot
    // added as the error.
    static IMG_File *newFile(const IMG_Format *format, const char *filename,
                             const IMG_FileParms *parms, const char *cannot);

    bool prepareRead(const IMG_FileParms *parms);
    bool prepareWrite(const IMG_Stat &stat, const IMG_FileParms *parms);
    bool fetchRow(int y);
    bool putRow(int nativeRow, const void *buffer);
    bool writeBlankRowsTo(int nativeRow);

    // Where a component of one description comes from in the other.
    struct ComponentSource
    {
        int plane;     // -1: none (zeros)
        int component;
    };

    const IMG_Format *myFormat;
    UT_FileReplacer *myReplacer; // writing: the new file beside the target
    Mode myMode;
    bool myError;
    UT_String myErrorText;
    UT_StringArray myOptionTokens;
    UT_StringArray myOptionValues;
    UT_StringArray mySelectNames; // planes the caller asked for
    std::vector<bool> mySelected;

    // The caller's view and how it maps to the file's.
    IMG_Stat myUserStat;
    bool myUserInterleaved;
    bool myNativeInterleaved; // the layout of readScanline's or writeScanline's rows
    bool myDirect;            // buffers pass straight through
    // Reading: per caller plane and component, its native source.
    // Writing: per native plane and component, its caller source.
    std::vector<std::vector<ComponentSource>> myMap;
    std::vector<unsigned char> myRow; // one native scanline
    const unsigned char *myRowData;   // reading: scanline myRowY (myRow or the format's)
    int myRowY;                       // scanline at myRowData, -1 when none
    int myNextRow;                    // writing: next native row
    int myRowShift, myColumnShift;    // writing: caller origin in native
};

#endif
