/*
 * Turns patterns and settings variables into ordered directory lists and looks up files and
 * directories along them. A table holds one row for each known path; getInstance builds a row's
 * object on first use, and its construction can build the base path it depends on first.
 * Initialization splits the text into entries, substitutes and expands them, and records each in
 * an expanded list, a condensed list and, if the directory exists, the search list. Lookups read
 * the search list only, so changes to the environment or the disk's directories show after a
 * rehash, bases before the paths built on them. The static helpers at the end shorten, strip or
 * complete single path texts.
 */
#include "UT_PathSearch.h"

#include "UT_AbsolutePath.h"
#include "UT_EnvControl.h"
#include "UT_MakeDirectory.h"
#include "UT_ProcessorFeatures.h"
#include "UT_WorkBuffer.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{

// Goes into the home and site directory names, as in "corvane9.0"; the directory under the CFS
// setting carries no version.
const char *const theVersion = "9.0";

// The recipe for one known path together with its shared object.
struct ut_KnownPathRow
{
    // Null for the general path, whose default comes from buildDefaultCorvanePath instead of a
    // pattern.
    const char *myPattern;
    int myVariable;
    // Id of the path whose directories replace '@'. The general path names itself here, which does
    // no harm because initialize never looks at the base for that variable.
    int myBase;
    const char *mySubdirectory;
    // Null until getInstance first needs the path; from then on the object stays for the life of
    // the process, and a rehash refills it in place.
    UT_PathSearch *myInstance;
};

// The current directory comes first, then the context's own subdirectory below each base
// directory: with base /a and "Fog" the entries are "." and "/a/zel/Fog".
const char *const theZelPattern = ".;@/zel/^";

// Indexed directly by UT_KnownPath, so the rows must keep the order of the enum, and a row's base
// must stand before it for rehashAll to work. The '^' in the DSO pattern has no subdirectory here
// because the constructor supplies SYSgetOsProc() for that variable.
ut_KnownPathRow theKnownPaths[UT_MAX_KNOWN_PATHS] = {
    {nullptr, ENV_CORVANE_PATH, UT_CORVANE_PATH, nullptr, nullptr},
    {"@/dso_^;@/dso", ENV_CORVANE_DSO_PATH, UT_CORVANE_PATH, nullptr, nullptr},
    {"@/dso/fb", ENV_CORVANE_IMAGE_DSO_PATH, UT_CORVANE_PATH, nullptr, nullptr},
    {"@/dso/audio", ENV_CORVANE_AUDIO_DSO_PATH, UT_CORVANE_PATH, nullptr,
     nullptr},
    {"@", ENV_CORVANE_OTL_PATH, UT_CORVANE_PATH, nullptr, nullptr},
    {"@", ENV_CORVANE_OPLIBRARIES_PATH, UT_OTL_PATH, nullptr, nullptr},
    {"@/otls", ENV_CORVANE_OTLSCAN_PATH, UT_OTL_PATH, nullptr, nullptr},
    {"@/scripts", ENV_CORVANE_SCRIPT_PATH, UT_CORVANE_PATH, nullptr, nullptr},
    {"@/soco", ENV_CORVANE_SOCO_PATH, UT_CORVANE_PATH, nullptr, nullptr},
    {"@/gallery", ENV_CORVANE_GALLERY_PATH, UT_CORVANE_PATH, nullptr, nullptr},
    {".;@/pic;@/map;@/maps", ENV_CORVANE_TEXTURE_PATH, UT_CORVANE_PATH,
     nullptr, nullptr},
    {".;@/geo", ENV_CORVANE_GEOMETRY_PATH, UT_CORVANE_PATH, nullptr, nullptr},
    {".;@/clips;@/clip", ENV_CORVANE_CLIP_PATH, UT_CORVANE_PATH, nullptr,
     nullptr},
    {theZelPattern, ENV_CORVANE_ZEL_PATH, UT_CORVANE_PATH, "Displacement",
     nullptr},
    {theZelPattern, ENV_CORVANE_ZEL_PATH, UT_CORVANE_PATH, "Fog", nullptr},
    {theZelPattern, ENV_CORVANE_ZEL_PATH, UT_CORVANE_PATH, "Light", nullptr},
    {theZelPattern, ENV_CORVANE_ZEL_PATH, UT_CORVANE_PATH, "Shadow", nullptr},
    {theZelPattern, ENV_CORVANE_ZEL_PATH, UT_CORVANE_PATH, "Surface", nullptr},
    {theZelPattern, ENV_CORVANE_ZEL_PATH, UT_CORVANE_PATH, "Photon", nullptr},
    {theZelPattern, ENV_CORVANE_ZEL_PATH, UT_CORVANE_PATH, "BSDF", nullptr},
    {theZelPattern, ENV_CORVANE_ZEL_PATH, UT_CORVANE_PATH, "Chop", nullptr},
    {theZelPattern, ENV_CORVANE_ZEL_PATH, UT_CORVANE_PATH, "Cop2", nullptr},
    {theZelPattern, ENV_CORVANE_ZEL_PATH, UT_CORVANE_PATH, "Image3d", nullptr},
    {theZelPattern, ENV_CORVANE_ZEL_PATH, UT_CORVANE_PATH, "Sop", nullptr},
    {theZelPattern, ENV_CORVANE_ZEL_PATH, UT_CORVANE_PATH, "Pop", nullptr},
    {theZelPattern, ENV_CORVANE_ZEL_PATH, UT_CORVANE_PATH, "CZel", nullptr},
    {".;@/config", ENV_CORVANE_UI_PATH, UT_CORVANE_PATH, nullptr, nullptr},
    {"@/^", ENV_CORVANE_UI_APP_PATH, UT_UI_PATH, "Applications", nullptr},
    {"@/^", ENV_CORVANE_UI_AUDIO_PATH, UT_UI_PATH, "Audio", nullptr},
    {"@/^", ENV_CORVANE_UI_CURSOR_PATH, UT_UI_PATH, "Cursors", nullptr},
    {"@/^", ENV_CORVANE_UI_ICON_PATH, UT_UI_PATH, "Icons", nullptr},
    {"@/^", ENV_CORVANE_DESK_PATH, UT_CORVANE_PATH, "desktop", nullptr},
    {"@/^", ENV_CORVANE_MACRO_PATH, UT_CORVANE_PATH, "scripts/opmacros",
     nullptr},
    {"@/^", ENV_CORVANE_STOOLBAR_PATH, UT_CORVANE_PATH, "stoolbar", nullptr},
    {"@/^", ENV_CORVANE_TOOLBAR_PATH, UT_CORVANE_PATH, "toolbar", nullptr},
    {"@/^", ENV_CORVANE_CUSTOM_PATH, UT_CORVANE_PATH, "custom", nullptr},
    {"@/fonts", ENV_CORVANE_OUTLINEFONT_PATH, UT_CORVANE_PATH, nullptr,
     nullptr},
};

// Every environment lookup goes through here (the process environment for
// now, the package's private copy later).
const char *
envGet(const char *name)
{
    // The pointer refers to the environment itself, and a later setenv or putenv may invalidate
    // it, so use it at once or copy it.
    return ::getenv(name);
}

// A variable set to the empty string counts as unset.
inline bool
isSet(const char *s)
{
    return s && *s;
}

// Tests read permission only and not the kind of entry, so a readable directory passes as a file
// too.
inline bool
isReadable(const char *path)
{
    return ::access(path, R_OK) == 0;
}

inline bool
passes(const char *path, bool directory)
{
    return directory ? UTisValidDirectory(path) : isReadable(path);
}

// A non-empty dir that path starts with, followed by the end or a '/'.
inline int
leadingLength(const char *path, const char *dir)
{
    if (!path || !dir || !*dir)
        return 0;
    // The prefix must end at a component boundary: "/a" leads "/a/b" with length 2, but gives 0
    // for "/ab", where the next character is 'b'.
    size_t n = ::strlen(dir);
    if (::strncmp(path, dir, n) != 0)
        return 0;
    return (path[n] == '\0' || path[n] == '/') ? (int)n : 0;
}

inline void
joinPath(UT_WorkBuffer &buf, const char *dir, const char *name)
{
    buf.strcpy(dir);
    buf.append('/');
    buf.append(name);
}

// Splits a pattern into entries at ':' and ';'.  Trailing '/' and '\' of
// an entry go (its first character stays); empty entries vanish; an entry
// "&" stands for the entries of replacement when one is given.
void
splitPattern(const char *text, const char *replacement, UT_StringArray &out)
{
    if (!text)
        return;
    const char *p = text;
    while (*p)
    {
        // With the replacement "@/x", the text "a;;b/:&" yields "a", "b" and "@/x".
        const char *start = p;
        while (*p && *p != ':' && *p != ';')
            ++p;
        const char *end = p;
        // The length test keeps a lone "/" from being trimmed to nothing; it would otherwise
        // vanish as an empty entry.
        while (end - start > 1 && (end[-1] == '/' || end[-1] == '\\'))
            --end;
        if (end > start)
        {
            // The inner call passes no replacement, so an "&" inside the replacement stays plain
            // text and the recursion ends after one level.
            if (replacement && end - start == 1 && *start == '&')
                splitPattern(replacement, nullptr, out);
            else
            {
                UT_String entry(start, 1, (int)(end - start));
                out.append(entry.buffer());
            }
        }
        if (*p)
            ++p;
    }
}

// The first '^' becomes the subdirectory, then the first '=' the value of
// CIP; then variables are expanded.
void
substituteEntry(const char *entry, const char *subdirectory, const char *cip,
                UT_String &out)
{
    UT_WorkBuffer buf;
    // Runs before the '=' step, so an '=' brought in by the subdirectory can itself be the one
    // replaced by CIP.
    const char *caret = ::strchr(entry, '^');
    if (caret)
    {
        buf.append(entry, (int)(caret - entry));
        buf.append(subdirectory ? subdirectory : "");
        buf.append(caret + 1);
    }
    else
        buf.strcpy(entry);

    const char *eq = ::strchr(buf.buffer(), '=');
    if (eq)
    {
        // A second buffer is needed because the text being copied still lies in buf.
        UT_WorkBuffer swapped;
        swapped.append(buf.buffer(), (int)(eq - buf.buffer()));
        swapped.append(cip ? cip : "");
        swapped.append(eq + 1);
        buf.strcpy(swapped.buffer());
    }

    out.harden(buf.buffer(), buf.length());
    // Comes last, so variables named inside the subdirectory or CIP are expanded as well.
    out.expandVariables();
}

// A search's answer as a string: the path found, else null.  True when the
// result holds text.
bool
foundPath(bool found, const UT_WorkBuffer &buf, UT_String &result)
{
    if (found)
        result.harden(buf.buffer(), buf.length());
    else
        result = (const char *)nullptr;
    return result.isstring();
}

// The path found, else the name as given (null stays null).  Returns found.
bool
foundPathOrName(bool found, const UT_WorkBuffer &buf, const char *name,
                UT_String &result)
{
    if (found)
        result.harden(buf.buffer(), buf.length());
    else if (name)
        result.harden(name);
    else
        result = (const char *)nullptr;
    return found;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

UT_PathSearch::UT_PathSearch(const char *pattern, int variable,
                             const char *subdirectory, int base)
    : myVariable(variable), myDefaultPattern(pattern, 1),
      mySubdirectory(variable == ENV_CORVANE_DSO_PATH ? SYSgetOsProc()
                                                      : subdirectory,
                     1),
      myBase(base), myMaxPathLength(0)
{
    // The first object built in the process creates the user's directory. This must precede
    // initialize, which puts only existing directories in the search list, and the default general
    // path includes this one.
    static bool theUserDirMade = false;
    if (!theUserDirMade)
    {
        // Set before the attempt, so creation is tried once per process whatever its outcome.
        theUserDirMade = true;
        UT_String dir;
        getHomeCorvane(dir);
        CorvaneMakeDirectory(dir.buffer(), 0777);
    }
    initialize(myDefaultPattern.buffer(), myVariable, mySubdirectory.buffer(),
               myBase);
}

// Takes over the finished lists instead of running initialize, so nothing is expanded or tested
// again. The stored pattern, variable, subdirectory and base come along, which lets the copy be
// rehashed by itself.
UT_PathSearch::UT_PathSearch(const UT_PathSearch &src)
    : myVariable(src.myVariable),
      myDefaultPattern(src.myDefaultPattern.buffer(), 1),
      mySubdirectory(src.mySubdirectory.buffer(), 1), myBase(src.myBase),
      myMaxPathLength(src.myMaxPathLength), myPaths(src.myPaths),
      myExpandedPaths(src.myExpandedPaths),
      myCondensedPaths(src.myCondensedPaths)
{
}

UT_PathSearch::~UT_PathSearch()
{
}

const UT_PathSearch *
UT_PathSearch::getInstance(UT_KnownPath id)
{
    if (id < 0 || id >= UT_MAX_KNOWN_PATHS)
        return nullptr;
    ut_KnownPathRow &row = theKnownPaths[id];
    // The constructor calls back into getInstance for the base, so UT_OPLIBRARIES_PATH first
    // builds UT_OTL_PATH, which builds UT_CORVANE_PATH. The pointer is stored only after
    // construction, so a cycle among the bases would recurse without end.
    if (!row.myInstance)
        row.myInstance = new UT_PathSearch(row.myPattern, row.myVariable,
                                           row.mySubdirectory, row.myBase);
    return row.myInstance;
}

UT_PathSearch *
UT_PathSearch::getHardPath(UT_KnownPath id)
{
    const UT_PathSearch *shared = getInstance(id);
    return shared ? new UT_PathSearch(*shared) : nullptr;
}

// ---------------------------------------------------------------------------
// Expansion
// ---------------------------------------------------------------------------

void
UT_PathSearch::initialize(const char *pattern, int variable,
                          const char *subdirectory, int base)
{
    // A variable outside the range of the string controls, such as -1, leaves value null and the
    // pattern in charge.
    const char *value = nullptr;
    if (variable >= 0 && variable < ENV_MAX_STR_CONTROLS)
        value = UT_EnvControl::getString((UT_StrControl)variable);
    if (!isSet(value))
        value = nullptr;
    UT_String cipCopy(envGet("CIP"), 1);
    const char *cip = cipCopy.buffer();
    // Entries from earlier calls stay in place; this index marks where the new ones begin.
    int first = myExpandedPaths.entries();

    // The general path is the root of the '@' chain: it ignores pattern, subdirectory and base.
    if (variable == ENV_CORVANE_PATH)
    {
        if (!value)
            buildDefaultCorvanePath(cip);
        else
        {
            UT_StringArray entries;
            // Split without a replacement so that "&" survives as an entry; the default here is
            // built by code and has no pattern text to insert.
            splitPattern(value, nullptr, entries);
            for (int i = 0; i < entries.entries(); ++i)
            {
                if (entries(i) == "&")
                    buildDefaultCorvanePath(cip);
                else
                    expandSingle(entries(i).buffer(), nullptr, cip);
            }
        }
    }
    else
    {
        const UT_PathSearch *basePath = nullptr;
        if (base >= 0 && base < UT_MAX_KNOWN_PATHS)
            basePath = getInstance((UT_KnownPath)base);
        // Only the base's existing directories are taken, as they stand now. A base out of range
        // leaves this null, and '@' entries are then dropped.
        const UT_StringArray *baseDirs = basePath ? &basePath->myPaths
                                                  : nullptr;
        UT_StringArray entries;
        // A set variable replaces the pattern unless it holds "&": for the pattern "@/scripts",
        // the value "/x;&" gives "/x" followed by "@/scripts".
        splitPattern(value ? value : pattern, pattern, entries);
        for (int i = 0; i < entries.entries(); ++i)
            expandPath(entries(i).buffer(), subdirectory, cip, baseDirs);
    }

    // The condensed list stays parallel to the expanded one.
    myMaxPathLength = 0;
    // The maximum covers all expanded entries, old and new, including those that are not searched.
    for (int i = 0; i < myExpandedPaths.entries(); ++i)
    {
        const UT_String &path = myExpandedPaths(i);
        if (i >= first)
        {
            // Condensing changes the string in place, so it works on a copy and leaves the
            // expanded entry alone.
            UT_String condensed(path.buffer(), 1);
            condenseCommon(condensed);
            myCondensedPaths.append(condensed.buffer());
        }
        if (path.length() > myMaxPathLength)
            myMaxPathLength = path.length();
    }
}

// The order sets precedence, since searches stop at the first hit: CIP, home, site, then CFS. Each
// text goes straight to addExpanded, so '^', '=' and '$' in these values are not treated
// specially.
void
UT_PathSearch::buildDefaultCorvanePath(const char *cip)
{
    UT_WorkBuffer buf;
    if (isSet(cip))
        addExpanded(cip);
    const char *home = UT_EnvControl::getString(ENV_HOME);
    if (isSet(home))
    {
        buf.sprintf("%s/corvane%s", home, theVersion);
        addExpanded(buf.buffer());
    }
    const char *site = envGet("CSITE");
    if (isSet(site))
    {
        buf.sprintf("%s/corvane%s", site, theVersion);
        addExpanded(buf.buffer());
    }
    const char *cfs = UT_EnvControl::getString(ENV_CFS);
    if (isSet(cfs))
    {
        buf.sprintf("%s/corvane", cfs);
        addExpanded(buf.buffer());
    }
}

// Base directories are used as they are: only the entry's own text is
// substituted and expanded, so a directory name holding '^', '=' or '$'
// stays intact.
void
UT_PathSearch::expandPath(const char *entry, const char *subdirectory,
                          const char *cip, const UT_StringArray *baseDirs)
{
    // '@' is the base marker only when alone or before '/'; an entry such as "@foo" is handled as
    // ordinary text.
    if (entry[0] == '@' && (entry[1] == '\0' || entry[1] == '/'))
    {
        if (!baseDirs)
            return;
        if (entry[1] == '\0')
        {
            for (int i = 0; i < baseDirs->entries(); ++i)
                addExpanded((*baseDirs)(i).buffer());
            return;
        }
        UT_String rest;
        // Skips "@/" and substitutes the rest once for all bases: with bases /a and /b and
        // subdirectory "Fog", "@/zel/^" gives "/a/zel/Fog" and "/b/zel/Fog".
        substituteEntry(entry + 2, subdirectory, cip, rest);
        UT_WorkBuffer buf;
        for (int i = 0; i < baseDirs->entries(); ++i)
        {
            joinPath(buf, (*baseDirs)(i).buffer(), rest.buffer());
            addExpanded(buf.buffer());
        }
        return;
    }
    expandSingle(entry, subdirectory, cip);
}

void
UT_PathSearch::expandSingle(const char *entry, const char *subdirectory,
                            const char *cip)
{
    UT_String path;
    substituteEntry(entry, subdirectory, cip, path);
    addExpanded(path.buffer());
}

// An entry that expanded to nothing (an unset variable, '=' without CIP)
// is kept in the expanded list but never searched: it would test as "/".
void
UT_PathSearch::addExpanded(const char *path)
{
    myExpandedPaths.append(path);
    // Existence is tested only here, so a directory created later is not searched until the path
    // is rebuilt.
    if (*path && UTisValidDirectory(path))
        myPaths.append(path);
}

// The text is taken literally, without substitution. It bypasses initialize, so it must itself
// keep the condensed list parallel and the maximum current. A later rehash drops the entry, as it
// is not part of the stored settings.
void
UT_PathSearch::appendPath(const char *directory)
{
    if (!directory)
        return;
    addExpanded(directory);
    UT_String condensed(directory, 1);
    condenseCommon(condensed);
    myCondensedPaths.append(condensed.buffer());
    int len = (int)::strlen(directory);
    if (len > myMaxPathLength)
        myMaxPathLength = len;
}

// Empties the three lists together to keep them parallel; the stored settings remain for rehash.
void
UT_PathSearch::clearPath()
{
    myPaths.clear();
    myExpandedPaths.clear();
    myCondensedPaths.clear();
    myMaxPathLength = 0;
}

void
UT_PathSearch::rehash()
{
    clearPath();
    initialize(myDefaultPattern.buffer(), myVariable, mySubdirectory.buffer(),
               myBase);
}

// A path not built yet needs nothing, as its first use will read the current settings. Paths based
// on this one keep their old directories until they are rehashed themselves.
void
UT_PathSearch::rehashSpecific(UT_KnownPath id)
{
    if (id >= 0 && id < UT_MAX_KNOWN_PATHS && theKnownPaths[id].myInstance)
        theKnownPaths[id].myInstance->rehash();
}

void
UT_PathSearch::rehashAll()
{
    // Every base has a smaller id than the paths built on it.
    for (int id = 0; id < UT_MAX_KNOWN_PATHS; ++id)
        rehashSpecific((UT_KnownPath)id);
}

// The stored settings do not change, so a rehash drops the extension. The pattern counts only if
// the chosen variable is unset or its value holds "&", and not at all for ENV_CORVANE_PATH.
void
UT_PathSearch::extendPath(const char *pattern, int variable,
                          const char *subdirectory, int base)
{
    // Copies: the arguments may be our own texts.
    UT_String p(pattern ? pattern : myDefaultPattern.buffer(), 1);
    UT_String s(subdirectory ? subdirectory : mySubdirectory.buffer(), 1);
    initialize(p.buffer(), variable < 0 ? myVariable : variable, s.buffer(),
               base < 0 ? myBase : base);
}

// ---------------------------------------------------------------------------
// Finding
// ---------------------------------------------------------------------------

bool
UT_PathSearch::findIn(const char *name, UT_WorkBuffer &result,
                      bool directory) const
{
    // When name is the result's own text, joining directories would overwrite it while it is being
    // read. So only a full path can succeed here, and the buffer keeps its text either way.
    if (name && name == result.buffer())
        return UTfullPathSpecified(name) && passes(name, directory);
    if (!name || !*name)
    {
        result.clear();
        return false;
    }
    if (UTfullPathSpecified(name))
    {
        if (passes(name, directory))
        {
            result.strcpy(name);
            return true;
        }
        result.clear();
        return false;
    }
    // The result doubles as the work buffer, which is why it is cleared after the last miss.
    for (int i = 0; i < myPaths.entries(); ++i)
    {
        joinPath(result, myPaths(i).buffer(), name);
        if (passes(result.buffer(), directory))
            return true;
    }
    result.clear();
    return false;
}

bool
UT_PathSearch::corvaneFindFile(const char *name, UT_WorkBuffer &result) const
{
    return findIn(name, result, false);
}

bool
UT_PathSearch::corvaneFindDirectory(const char *name,
                                    UT_WorkBuffer &result) const
{
    return findIn(name, result, true);
}

// Searches in a separate buffer, so result changes only once the search is over.
bool
UT_PathSearch::corvaneFindFile(const char *name, UT_String &result) const
{
    UT_WorkBuffer buf;
    return foundPath(findIn(name, buf, false), buf, result);
}

bool
UT_PathSearch::corvaneFindDirectory(const char *name, UT_String &result) const
{
    UT_WorkBuffer buf;
    return foundPath(findIn(name, buf, true), buf, result);
}

// The result holds text after a miss too, so only the return value tells whether the file was
// found.
bool
UT_PathSearch::findFile(UT_String &result, const char *name) const
{
    UT_WorkBuffer buf;
    return foundPathOrName(findIn(name, buf, false), buf, name, result);
}

bool
UT_PathSearch::findDirectory(UT_String &result, const char *name) const
{
    UT_WorkBuffer buf;
    return foundPathOrName(findIn(name, buf, true), buf, name, result);
}

bool
UT_PathSearch::findFromList(UT_String &result, const UT_StringArray &names,
                            bool directory) const
{
    UT_WorkBuffer buf;
    for (int i = 0; i < myPaths.entries(); ++i)
    {
        // Directory order outranks name order: with directories /x and /y and names "a" and "b",
        // an existing /x/b wins over /y/a. Names are joined to every directory tried, without
        // findIn's separate test for full paths.
        for (int j = 0; j < names.entries(); ++j)
        {
            // An empty name would join to the directory itself and count as a hit.
            if (!names(j).isstring())
                continue;
            joinPath(buf, myPaths(i).buffer(), names(j).buffer());
            if (passes(buf.buffer(), directory))
            {
                result.harden(buf.buffer(), buf.length());
                return true;
            }
        }
    }
    return false;
}

bool
UT_PathSearch::findFileFromList(UT_String &result,
                                const UT_StringArray &names) const
{
    return findFromList(result, names, false);
}

bool
UT_PathSearch::findDirectoryFromList(UT_String &result,
                                     const UT_StringArray &names) const
{
    return findFromList(result, names, true);
}

int
UT_PathSearch::findAll(const char *name, UT_StringArray &out,
                       bool directory) const
{
    if (!name || !*name)
        return 0;
    if (UTfullPathSpecified(name))
    {
        if (!passes(name, directory))
            return 0;
        out.append(name);
        return 1;
    }
    // Counts only this call's hits; earlier contents of out stay. A directory listed twice in the
    // path reports its hit twice.
    int count = 0;
    UT_WorkBuffer buf;
    for (int i = 0; i < myPaths.entries(); ++i)
    {
        joinPath(buf, myPaths(i).buffer(), name);
        if (passes(buf.buffer(), directory))
        {
            out.append(buf.buffer());
            ++count;
        }
    }
    return count;
}

int
UT_PathSearch::findAllFiles(const char *name, UT_StringArray &out) const
{
    return findAll(name, out, false);
}

int
UT_PathSearch::findAllDirectories(const char *name, UT_StringArray &out) const
{
    return findAll(name, out, true);
}

namespace
{

void
matchInDirectory(const char *dir, const char *ext, bool withPath,
                 UT_StringArray &out)
{
    // A directory that cannot be opened contributes nothing and raises no error. Matches come in
    // readdir order, which is not sorted.
    DIR *d = ::opendir(dir);
    if (!d)
        return;
    UT_WorkBuffer buf;
    while (const struct dirent *e = ::readdir(d))
    {
        // Only the last dot counts: "a.tar.gz" matches ".gz" but not ".tar.gz". The kind of entry
        // is not checked, so a subdirectory with such a name matches as well.
        const char *dot = ::strrchr(e->d_name, '.');
        if (!dot || ::strcasecmp(dot, ext) != 0)
            continue;
        if (withPath)
        {
            joinPath(buf, dir, e->d_name);
            out.append(buf.buffer());
        }
        else
            out.append(e->d_name);
    }
    ::closedir(d);
}

} // namespace

int
UT_PathSearch::matchAllFiles(const char *ext, bool withPath,
                             UT_StringArray &out) const
{
    if (ext)
        for (int i = 0; i < myPaths.entries(); ++i)
            matchInDirectory(myPaths(i).buffer(), ext, withPath, out);
    // The total includes what the caller already had in out, unlike findAll: two old entries and
    // three matches give 5. A null ext returns the old count.
    return out.entries();
}

int
UT_PathSearch::matchAllFilesInSubdirectory(const char *ext,
                                           const char *subdirectory,
                                           bool withPath,
                                           UT_StringArray &out) const
{
    if (ext)
    {
        UT_WorkBuffer dir;
        for (int i = 0; i < myPaths.entries(); ++i)
        {
            // A null subdirectory becomes an empty name, which opens the search directory itself.
            joinPath(dir, myPaths(i).buffer(),
                     subdirectory ? subdirectory : "");
            matchInDirectory(dir.buffer(), ext, withPath, out);
        }
    }
    return out.entries();
}

// ---------------------------------------------------------------------------
// Condensing and stripping
// ---------------------------------------------------------------------------

bool
UT_PathSearch::condensePath(UT_String &path, const char *const values[],
                            const char *const names[], int count)
{
    const char *text = path.buffer();
    if (!text)
        return false;
    int best = -1, bestLen = 0;
    for (int i = 0; i < count; ++i)
    {
        int len = leadingLength(text, values[i]);
        // Strictly greater, so the earlier value wins a tie and unset values, with length 0, are
        // never chosen. With HOME=/home/u and JOB=/home/u/shot, "/home/u/shot/geo" becomes
        // "$JOB/geo".
        if (len > bestLen)
        {
            best = i;
            bestLen = len;
        }
    }
    if (best < 0)
        return false;
    // Built apart because text still points into path. The remainder starts with '/' or is empty,
    // so no separator is added.
    UT_WorkBuffer buf;
    buf.append('$');
    buf.append(names[best]);
    buf.append(text + bestLen);
    path.harden(buf.buffer(), buf.length());
    return true;
}

bool
UT_PathSearch::condenseCip(UT_String &path)
{
    const char *values[] = {envGet("CIP")};
    const char *names[] = {"CIP"};
    return condensePath(path, values, names, 1);
}

bool
UT_PathSearch::condenseCommon(UT_String &path)
{
    // The values and names are parallel and the count passed below must match them. Their order
    // settles ties, so HOME is preferred when CIP names the same directory.
    const char *values[] = {
        UT_EnvControl::getString(ENV_HOME),
        envGet("CIP"),
        envGet("JOB"),
        envGet("CSITE"),
        UT_EnvControl::getString(ENV_CORVANE_TEMP_DIR),
        UT_EnvControl::getString(ENV_CFS),
    };
    const char *names[] = {"HOME", "CIP", "JOB", "CSITE", "CORVANE_TEMP_DIR",
                           "CFS"};
    return condensePath(path, values, names, 6);
}

namespace
{

bool
stripLead(UT_String &path, UT_KnownPath id, bool longest)
{
    const UT_PathSearch *search = UT_PathSearch::getInstance(id);
    const char *text = path.buffer();
    if (!search || !text)
        return false;
    const UT_StringArray &dirs = search->getDirectories();
    int bestLen = 0;
    // Walks from the end of the list. For directories /a/b and /a and the path "/a/b/c", the first
    // match is /a, leaving "b/c"; with longest set the walk goes on to /a/b, leaving "c".
    for (int i = dirs.entries() - 1; i >= 0; --i)
    {
        int len = leadingLength(text, dirs(i).buffer());
        if (len > bestLen)
        {
            bestLen = len;
            if (!longest)
                break;
        }
    }
    if (!bestLen)
        return false;
    // One '/' is dropped to make the rest relative; a path equal to the directory becomes empty.
    const char *rest = text + bestLen;
    if (*rest == '/')
        ++rest;
    // The rest lies inside path's own text, so it is copied before path is replaced.
    UT_String stripped(rest, 1);
    path.swap(stripped);
    return true;
}

} // namespace

bool
UT_PathSearch::stripLeadPath(UT_String &path, UT_KnownPath id)
{
    return stripLead(path, id, false);
}

bool
UT_PathSearch::stripMaxLeadPath(UT_String &path, UT_KnownPath id)
{
    return stripLead(path, id, true);
}

// ---------------------------------------------------------------------------
// Home and absolute paths
// ---------------------------------------------------------------------------

void
UT_PathSearch::getHomeCorvane(UT_String &result)
{
    // Must form the same name as the home entry in buildDefaultCorvanePath, since the constructor
    // creates this directory for that entry to find.
    const char *home = UT_EnvControl::getString(ENV_HOME);
    result.sprintf("%s/corvane%s", home ? home : "", theVersion);
}

bool
UT_PathSearch::resolveAbsolutePath(const char *path, UT_String &result)
{
    if (!path || !*path)
        return false;
    UT_WorkBuffer buf;
    // An absolute path is taken as it stands, with no realpath and no test that it exists.
    if (UTisAbsolutePath(path))
        buf.strcpy(path);
    else if (const char *slash = ::strrchr(path, '/'))
    {
        // Only the directory part is resolved, so the last component need not exist and a link
        // there is kept. From /w/x, "../a/b.txt" resolves "../a" to /w/a, barring links, and gives
        // "/w/a/b.txt".
        UT_String dir(path, 1, (int)(slash - path));
        // With a null buffer realpath allocates the answer, which must be released with free.
        char *resolved = ::realpath(dir.buffer(), nullptr);
        if (!resolved)
            return false;
        buf.strcpy(resolved);
        ::free(resolved);
        // The root resolves to "/": no second slash before the name.
        if (buf.length() == 1)
            buf.append(slash + 1);
        else
            buf.append(slash);
    }
    else
    {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof(cwd)))
            return false;
        buf.strcpy(cwd);
        // In the root directory getcwd already ends in '/', so none is added.
        if (buf.length() > 1)
            buf.append('/');
        buf.append(path);
    }
    // Written only on success; each failure above leaves result untouched.
    result.harden(buf.buffer(), buf.length());
    return true;
}
