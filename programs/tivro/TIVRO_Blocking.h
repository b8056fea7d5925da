#ifndef TIVRO_BLOCKING_H
#define TIVRO_BLOCKING_H

// The process's channel-blocking edit: the render source whose frames are
// being re-timed (null when none) and whether changes wait to be exported
// to the host.

class TIVRO_SourceSocket;

class TIVRO_Blocking
{
public:
    // The previous source's blocking is discarded; changes start unset.
    static void setBlockingSource(TIVRO_SourceSocket *source);
    static TIVRO_SourceSocket *getBlockingSource();
    static void setBlockingChanged(bool changed);
    static bool getBlockingChanged();
    // Blocking edits in every window's playback bar.
    static void setAllBlockEditing(bool on);
    static bool getAllBlockEditing();
    // The source is going away.
    static void forgetSource(TIVRO_SourceSocket *source);
};

#endif
