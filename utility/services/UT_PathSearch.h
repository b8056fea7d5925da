#ifndef UT_PATHSEARCH_H
#define UT_PATHSEARCH_H

// Search paths: an ordered list of directories built from a pattern, a
// settings variable that replaces or extends it, the directories of a base
// path and a subdirectory name.  The known paths are shared, built on first
// use and never destroyed; they take no lock.
//
//   UT_String found;
//   if (UT_PathSearch::getInstance(UT_CORVANE_PATH)->corvaneFindFile(
//           "error/UT", found)) ...
//
// Patterns: ':' and ';' separate entries; "&" as an entry of a variable's
// value stands for the default pattern; "@" (alone or as "@/...") for each
// directory of the base path; the first '^' for the subdirectory; the first
// '=' for $CIP; then variables are expanded.  Only existing directories are
// searched.

#include "SYS_Types.h"
#include "UT_String.h"
#include "UT_StringArray.h"

class UT_WorkBuffer;

enum UT_KnownPath
{
    UT_CORVANE_PATH,            // the general path
    UT_DSO_PATH,
    UT_IMAGE_DSO_PATH,
    UT_AUDIO_DSO_PATH,
    UT_OTL_PATH,
    UT_OPLIBRARIES_PATH,
    UT_OTLSCAN_PATH,
    UT_SCRIPT_PATH,
    UT_SOCO_PATH,
    UT_GALLERY_PATH,
    UT_TEXTURE_PATH,
    UT_GEOMETRY_PATH,
    UT_CLIP_PATH,
    // Shading-language code, one per context.
    UT_ZEL_DISPLACEMENT_PATH,
    UT_ZEL_FOG_PATH,
    UT_ZEL_LIGHT_PATH,
    UT_ZEL_SHADOW_PATH,
    UT_ZEL_SURFACE_PATH,
    UT_ZEL_PHOTON_PATH,
    UT_ZEL_BSDF_PATH,
    UT_ZEL_CHOP_PATH,
    UT_ZEL_COP2_PATH,
    UT_ZEL_IMAGE3D_PATH,
    UT_ZEL_SOP_PATH,
    UT_ZEL_POP_PATH,
    UT_ZEL_CZEL_PATH,
    UT_UI_PATH,
    UT_UI_APP_PATH,
    UT_UI_AUDIO_PATH,
    UT_UI_CURSOR_PATH,
    UT_UI_ICON_PATH,
    UT_DESK_PATH,
    UT_MACRO_PATH,
    UT_STOOLBAR_PATH,
    UT_TOOLBAR_PATH,
    UT_CUSTOM_PATH,
    UT_OUTLINEFONT_PATH,

    UT_MAX_KNOWN_PATHS
};

class UT_PathSearch
{
public:
    // variable: a UT_StrControl slot or -1; base: the UT_KnownPath whose
    // directories replace '@'.
    UT_PathSearch(const char *pattern, int variable = -1,
                  const char *subdirectory = nullptr,
                  int base = UT_CORVANE_PATH);
    UT_PathSearch(const UT_PathSearch &src);
    ~UT_PathSearch();

    UT_PathSearch &operator=(const UT_PathSearch &) = delete;

    // The shared path of a known id, built on first use; null for an id out
    // of range.
    static const UT_PathSearch *getInstance(UT_KnownPath id);
    // A new copy of the shared path; the caller deletes it.
    static UT_PathSearch *getHardPath(UT_KnownPath id);

    // The search list (existing directories), every expanded entry, and
    // each expanded entry in condensed form (same order as the expanded).
    int getEntries() const { return myPaths.entries(); }
    const char *getPathName(int i) const { return myPaths(i).buffer(); }
    const UT_StringArray &getDirectories() const { return myPaths; }
    const UT_StringArray &getExpandedPaths() const { return myExpandedPaths; }
    const UT_StringArray &getCondensedPaths() const
        { return myCondensedPaths; }
    int getMaxPathLength() const { return myMaxPathLength; }

    // Appends the expansion of a pattern to the lists.
    void initialize(const char *pattern, int variable,
                    const char *subdirectory, int base);

    // The first readable file (or directory) of the name along the path;
    // the result is the path found, else the name itself.
    bool findFile(UT_String &result, const char *name) const;
    bool findDirectory(UT_String &result, const char *name) const;

    // Names that are full paths ("/", "./", "../") are tested alone.  Not
    // found: the buffer is emptied, the string set to null.
    bool corvaneFindFile(const char *name, UT_WorkBuffer &result) const;
    bool corvaneFindFile(const char *name, UT_String &result) const;
    bool corvaneFindDirectory(const char *name, UT_WorkBuffer &result) const;
    bool corvaneFindDirectory(const char *name, UT_String &result) const;

    // Every directory in order, every name in order; the first hit wins.
    // Not found: false with the result unchanged.
    bool findFileFromList(UT_String &result,
                          const UT_StringArray &names) const;
    bool findDirectoryFromList(UT_String &result,
                               const UT_StringArray &names) const;

    // Append every hit in directory order; return how many were appended.
    int findAllFiles(const char *name, UT_StringArray &out) const;
    int findAllDirectories(const char *name, UT_StringArray &out) const;

    // Entries whose extension (from the last '.', with the dot) equals ext
    // ignoring case; return the number of entries in out.
    int matchAllFiles(const char *ext, bool withPath,
                      UT_StringArray &out) const;
    int matchAllFilesInSubdirectory(const char *ext, const char *subdirectory,
                                    bool withPath, UT_StringArray &out) const;

    void clearPath();
    // Rebuilds from the stored pattern, variable, subdirectory and base.
    void rehash();
    static void rehashSpecific(UT_KnownPath id);
    // Base paths are rebuilt before the paths built on them.
    static void rehashAll();

    // Appends another expansion; null or negative arguments take the stored
    // values.
    void extendPath(const char *pattern = nullptr, int variable = -1,
                    const char *subdirectory = nullptr, int base = -1);
    // Appends one directory text.
    void appendPath(const char *directory);

    // "$NAME/rest" forms of paths under well-known directories.
    static bool condenseCip(UT_String &path);
    static bool condenseCommon(UT_String &path);
    // The longest value that is a leading directory of path (the earlier
    // on ties) is replaced by '$' and its name.  Null values are skipped.
    static bool condensePath(UT_String &path, const char *const values[],
                             const char *const names[], int count);

    // Removes the last (or the longest) directory of the known path that
    // leads the path, with the '/' after it.
    static bool stripLeadPath(UT_String &path, UT_KnownPath id);
    static bool stripMaxLeadPath(UT_String &path, UT_KnownPath id);

    // "$HOME/corvane9.0" with the HOME setting.
    static void getHomeCorvane(UT_String &result);

    // The absolute form of path; directories are resolved with realpath and
    // the working directory is never changed.  False when the directory part
    // does not resolve.
    static bool resolveAbsolutePath(const char *path, UT_String &result);

private:
    void buildDefaultCorvanePath(const char *cip);
    void expandPath(const char *entry, const char *subdirectory,
                    const char *cip, const UT_StringArray *baseDirs);
    void expandSingle(const char *entry, const char *subdirectory,
                      const char *cip);
    void addExpanded(const char *path);
    bool findIn(const char *name, UT_WorkBuffer &result, bool directory) const;
    int findAll(const char *name, UT_StringArray &out, bool directory) const;
    bool findFromList(UT_String &result, const UT_StringArray &names,
                      bool directory) const;

    int myVariable;
    UT_String myDefaultPattern;
    UT_String mySubdirectory;
    int myBase;
    int myMaxPathLength;
    UT_StringArray myPaths;
    UT_StringArray myExpandedPaths;
    UT_StringArray myCondensedPaths;
};

#endif
