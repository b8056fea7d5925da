/*
 * Holds the program's settings in three arrays of ints, floats and strings, indexed by slot and
 * described by four tables of variable names. Set-up computes the machine-dependent defaults,
 * stores every default, overrides them from the environment and writes four of the results back to
 * it. One process-wide object is built on first request; a change to a known variable runs the
 * whole set-up on it again. Each string slot owns a heap copy or is null, so a new set-up frees
 * the texts handed out before.
 */
#include "UT_EnvControl.h"

#include "UT_Environment.h"

#include "UT_Process.h"
#include "UT_SymbolTable.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// Set by the constructor through its publish argument, before the object is filled, so a non-null
// value alone does not mean that set-up has finished.
UT_EnvControl *UT_EnvControl::theControl = nullptr;

namespace
{

// A switch, kept in the same int array as the numbers. The default is 0 or 1 and also decides what
// an unrecognised text means.
struct ut_ExistLookup
{
    int mySlot;
    const char *myName;
    int myDefault;
    const char *myOldName;
};

// A whole number with its allowed range. The range applies to text read from the environment, not
// to the default.
struct ut_IntLookup
{
    int mySlot;
    const char *myName;
    int myDefault;
    int myMin;
    int myMax;
    const char *myOldName;
};

struct ut_FltLookup
{
    int mySlot;
    const char *myName;
    fpreal32 myDefault;
    fpreal32 myMin;
    fpreal32 myMax;
    const char *myOldName;
};

// A text setting. A null default means that the slot reads null while the variable is unset.
struct ut_StrLookup
{
    int mySlot;
    const char *myName;
    const char *myDefault; // the computed defaults are stored here once
    const char *myOldName;
};

// The setting's name is used twice, pasted into the slot constant and turned into the text looked
// up, so the two cannot drift apart.
#define UT_EXIST(N, D, OLD) {ENV_##N, #N, D, OLD}
#define UT_INT(N, D, LO, HI, OLD) {ENV_##N, #N, D, LO, HI, OLD}
#define UT_FLT(N, D, LO, HI, OLD) {ENV_##N, #N, D, LO, HI, OLD}
#define UT_STR(N, D, OLD) {ENV_##N, #N, D, OLD}

// Like the other tables, ends with a row whose name is null. Loops test the name and not the slot,
// since 0 in that row need not be an unused slot.
const ut_ExistLookup theExistLookups[] = {
    UT_EXIST(CORVANE_WINDOW_CONSOLE, 0, nullptr),
    UT_EXIST(CORVANE_DISABLE_CONSOLE, 0, "CORVANE_NO_CONSOLE"),
    UT_EXIST(CORVANE_TEXT_CONSOLE, 0, nullptr),
    UT_EXIST(CORVANE_VERBOSE_ERROR, 0, nullptr),
    UT_EXIST(CORVANE_OLD_SPINNER, 0, nullptr),
    UT_EXIST(CORVANE_OLD_CONST_BEHAVIOUR, 0, nullptr),
    UT_EXIST(CORVANE_JITTERY_CAMERA, 0, nullptr),
    UT_EXIST(CORVANE_DISABLE_CPUID, 0, nullptr),
    UT_EXIST(CORVANE_DISABLE_MMX, 0, nullptr),
    UT_EXIST(CORVANE_DISABLE_XMMX, 0, nullptr),
    UT_EXIST(CORVANE_DISABLE_SSE, 0, nullptr),
    UT_EXIST(CORVANE_DISABLE_3DNOW, 0, nullptr),
    UT_EXIST(CORVANE_COREDUMP, 0, "CORVANE_CORE_DUMP"),
    UT_EXIST(CORVANE_SYSTRACE, 0, nullptr),
    UT_EXIST(CORVANE_INTERRUPT_DEBUG, 0, "UT_INTERRUPT_DEBUG"),
    UT_EXIST(CORVANE_ENABLE_UNDO_BUG_NOTIFY, 0, nullptr),
    UT_EXIST(CORVANE_NO_ASSERTS, 0, nullptr),
    UT_EXIST(CORVANE_INTERACTIVE_ASSERTS, 1, nullptr),
    UT_EXIST(CORVANE_CINEON_FULL_RANGE, 0, "CINEON_FULL_RANGE"),
    UT_EXIST(CORVANE_TIFF_SAMPLEFORMAT, 0, nullptr),
    UT_EXIST(CORVANE_TIFF_BOTTOMLEFT, 0, nullptr),
    UT_EXIST(CORVANE_DISABLE_IMAGE_DSO, 0, nullptr),
    UT_EXIST(CORVANE_THREAD_IMAGE, 0, nullptr),
    UT_EXIST(CORVANE_FB_FILTER_ORIGINAL, 0, nullptr),
    UT_EXIST(CORVANE_AUDIT_IO, 0, nullptr),
    UT_EXIST(CORVANE_OLD_RATS, 0, nullptr),
    UT_EXIST(CORVANE_ZEL_OLD_DERIV, 0, nullptr),
    UT_EXIST(CORVANE_ZEL_URANDOM, 0, nullptr),
    UT_EXIST(CORVANE_DISABLE_UNSAFE_ZEL, 0, nullptr),
    UT_EXIST(CORVANE_OGL_MULTIPASS, 0, nullptr),
    UT_EXIST(CORVANE_OGL_MULTIPASS_SINGLE, 0, nullptr),
    UT_EXIST(CORVANE_OGL_SOFTWARE, 0, nullptr),
    UT_EXIST(CORVANE_OGL_HARDWARE, 0, nullptr),
    UT_EXIST(CORVANE_OGL_ENABLE_PBUFFER, 0, nullptr),
    UT_EXIST(CORVANE_OGL_DISABLE_TEXTURE_EXT, 0, nullptr),
    UT_EXIST(CORVANE_OGL_OVERLAY_SUPPORT, 0, nullptr),
    UT_EXIST(CORVANE_OGL_DISABLE_RASTER_IN_OVERLAY, 0, nullptr),
    UT_EXIST(CORVANE_OGL_MARQUEE_FIX, 0, nullptr),
    UT_EXIST(CORVANE_OGL_INT_RASTER_ZOOM_ONLY, 0, nullptr),
    UT_EXIST(CORVANE_OGL_FAST_ORDER2, 1, nullptr),
    UT_EXIST(CORVANE_OGL_ALPHA_PIXMAP, 0, nullptr),
    UT_EXIST(CORVANE_OGL_ENABLE_SHADERS, 0, nullptr),
    UT_EXIST(CORVANE_OGL_RASTER_DISPLAY_FIX, 0, nullptr),
    UT_EXIST(CORVANE_OGL_ENABLE_TEXTURE_SEQUENCES, 0, nullptr),
    UT_EXIST(CORVANE_OGL_DISABLE_FBO_RENDER_TO_TEXTURE, 0, nullptr),
    UT_EXIST(CORVANE_CIP_FROM_PATH, 0, nullptr),
    UT_EXIST(CORVANE_DISABLE_EXPORT_RENAME, 0, nullptr),
    UT_EXIST(CORVANE_GU_DEBUG, 0, nullptr),
    UT_EXIST(SOLVIK_FORCE_RAY, 0, nullptr),
    UT_EXIST(SOLVIK_DISABLE_FOGBOX, 0, nullptr),
    UT_EXIST(CORVANE_HSVCOP_COMPAT, 0, nullptr),
    UT_EXIST(CORVANE_COP_FAKE_MOVIEREAD, 0, nullptr),
    UT_EXIST(CORVANE_RMAN_INCLUDE_FIX, 0, nullptr),
    UT_EXIST(CORVANE_MI_DISABLE_FLIP_RMAP, 0, nullptr),
    UT_EXIST(CORVANE_DISABLE_SAVE_THUMB, 0, nullptr),
    UT_EXIST(CORVANE_UI_COREDUMP, 0, nullptr),
    UT_EXIST(CORVANE_UI_DEBUG, 0, nullptr),
    UT_EXIST(CORVANE_ENABLE_FPS_SCALE, 0, nullptr),
    UT_EXIST(CORVANE_UI_QUEUE_DEBUG, 0, nullptr),
    UT_EXIST(CORVANE_X11_SYNCHRONOUS, 0, nullptr),
    UT_EXIST(CORVANE_WRITE_BINARY_ICONS, 0, nullptr),
    UT_EXIST(CORVANE_NO_SPLASH, 0, nullptr),
    UT_EXIST(CORVANE_CIPEXT, 0, nullptr),
    UT_EXIST(CORVANE_ENABLE_OLD_PRESETS, 0, nullptr),
    UT_EXIST(CORVANE_ORVO_FLIP, 0, nullptr),
    UT_EXIST(CORVANE_ORVO_TIMING, 0, nullptr),
    UT_EXIST(CORVANE_ORVO_PREFGUI, 0, nullptr),
    UT_EXIST(CORVANE_ORVO_SEQBASE, 0, nullptr),
    UT_EXIST(CORVANE_ORVO_SEQCACHE, 0, nullptr),
    UT_EXIST(CORVANE_ORVO_RASTERPLAY, 0, nullptr),
    UT_EXIST(CORVANE_ORVO_RASTERWIN, 0, nullptr),
    UT_EXIST(CORVANE_ORVO_VRASTER, 0, nullptr),
    UT_EXIST(CORVANE_SKIP_NAME, 0, nullptr),
    UT_EXIST(CORVANE_DISABLE_DISPLAYLIST, 0, "CORVANE_DISPLAYLIST_OFF"),
    UT_EXIST(CORVANE_DISABLE_POLYTESS_CACHE, 0, nullptr),
    UT_EXIST(CORVANE_TOP_POS_SINGLE_PASS, 0, nullptr),
    UT_EXIST(CORVANE_DEBUG_COP_FRACTION, 0, nullptr),
    UT_EXIST(CORVANE_ORVO_IP, 0, nullptr),
    UT_EXIST(CORVANE_CHOP_OLDNOISE, 0, nullptr),
    UT_EXIST(CORVANE_FULL_SHADERSTRING, 0, nullptr),
    UT_EXIST(CORVANE_NO_DEFAULT_SHELF_TOOLS, 0, nullptr),
    UT_EXIST(CORVANE_CONDENSE_CIP, 0, nullptr),
    UT_EXIST(CORVANE4_COMPATIBILITY, 0, nullptr),
    UT_EXIST(CORVANE55_COMPATIBILITY, 0, nullptr),
    UT_EXIST(CORVANE6_COMPATIBILITY, 0, nullptr),
    UT_EXIST(CORVANE7_COMPATIBILITY, 0, nullptr),
    UT_EXIST(CORVANE8_COMPATIBILITY, 0, nullptr),
    UT_EXIST(CORVANE6_FILTER_COMPATIBILITY, 0, nullptr),
    UT_EXIST(CORSCRIPT_SAFEQUIT, 0, nullptr),
    UT_EXIST(CORVANE_EXPERIMENTAL, 0, nullptr),
    UT_EXIST(CORVANE_INTERNAL_IGNORE_SIGNALS, 0, nullptr),
    {0, nullptr, 0, nullptr}
};

// Several defaults lie outside their own range, which lets code tell "not set" from a given value:
// CORVANE_RMAN_CURVE_STEP reads -1 when unset, but a text of "-1" is clamped to 1.
const ut_IntLookup theIntLookups[] = {
    UT_INT(CORVANE_SOCKET_PORT, 560, 1, 32767, nullptr),
    UT_INT(CORVANE_CONSOLE_LINES, 256, 64, 65535, nullptr),
    UT_INT(CORVANE_INTERRUPT_THRESH, 2, 0, 10000, "UT_INTERRUPT_THRESH"),
    UT_INT(CORVANE_ACCESS_METHOD, 0, 0, 2, nullptr),
    UT_INT(CORVANE_MAXTHREADS, -1, -1, 100, nullptr),
    UT_INT(CORVANE_DSO_ERROR, 1, 0, 1, nullptr),
    UT_INT(CORVANE_TEX3D_USAGE, 128, 2, 65536, nullptr),
    UT_INT(CORVANE_CINEON_WHITE_POINT, 685, 0, 1023, "CINEON_WHITE_POINT"),
    UT_INT(CORVANE_CINEON_IMAGE_WHITE, 4095, 0, 1073741824, nullptr),
    UT_INT(CORVANE_MIP_READ, 0, 0, 1073741824, "MIP_READ"),
    UT_INT(CORVANE_RAT_USAGE, 32, 2, 2000, "QERN_RAT_USAGE"),
    UT_INT(CORVANE_MDISPLAY_WAIT_TIME, 60, 1, 1073741824, nullptr),
    UT_INT(CORVANE_OVERRIDE_XRES, -1, -1, 1073741824, "RE_OVERRIDE_XRES"),
    UT_INT(CORVANE_OVERRIDE_YRES, -1, -1, 1073741824, "RE_OVERRIDE_YRES"),
    UT_INT(CORVANE_OVERRIDE_WIDTH, -1, -1, 1073741824, "RE_OVERRIDE_WIDTH"),
    UT_INT(CORVANE_OVERRIDE_HEIGHT, -1, -1, 1073741824, "RE_OVERRIDE_HEIGHT"),
    UT_INT(CORVANE_OGL_DEBUG, 1, 0, 2, "RE_ERRORCHECK"),
    UT_INT(CORVANE_UISCALE, 100, -1, 1073741824, nullptr),
    UT_INT(CORVANE_ENABLE_LINUX_TABLET, 1, 0, 1, nullptr),
    UT_INT(CORVANE_ENABLE_LINUX_THREADED_UI, 1, 0, 1, nullptr),
    UT_INT(CORVANE_SCRIPT_DEBUG, 0, 0, 10, nullptr),
    UT_INT(CORVANE_COOK_MODE_THRESHOLD, 0, 0, 1073741824, nullptr),
    UT_INT(CORVANE_RMAN_CURVE_STEP, -1, 1, 1073741824, nullptr),
    UT_INT(SOLVIK_BIAS_NORMAL, 0, 0, 1, nullptr),
    UT_INT(SOLVIK_DEBUG_MEMORY, 0, 0, 1073741824, nullptr),
    UT_INT(CORVANE_ZEL_OPTIMIZER, 1, 0, 1073741824, nullptr),
    UT_INT(CORVANE_UI_QUEUE_SIZE, -1, 0, 1073741824, "DRAVIX_UI_QUEUE_SIZE"),
    UT_INT(FPS, -1, 0, 1073741824, nullptr),
    UT_INT(CORVANE_ORVO_SELFTEST, 0, 0, 1073741824, nullptr),
    UT_INT(CORVANE_PERFORMANCE_SIZE, 1500, 0, 1073741824, nullptr),
    UT_INT(CORVANE_BUFFEREDSAVE, 0, 0, 1, nullptr),
    UT_INT(CORVANE_OPLIST_TREE, 1, 0, 1, nullptr),
    UT_INT(CORVANE_DISPLAYLIST_DELAY, 2, 0, 1073741824, nullptr),
    UT_INT(CORVANE_MMB_PAN, 1, 0, 1, nullptr),
    UT_INT(CORSCRIPT_NO_HISTORY, 0, 0, 1, nullptr),
    UT_INT(CORVANE_ABEKAS_PAL_XRES, 720, 0, 1073741824, "ABEKAS_PAL_XRES"),
    UT_INT(CORVANE_ABEKAS_PAL_YRES, 576, 0, 1073741824, "ABEKAS_PAL_YRES"),
    UT_INT(CORVANE_MAX_BACKUP_FILES, 0, 0, 1073741824, nullptr),
    UT_INT(CORVANE_SIM_MAX_SUBSTEPS, 10000, 1, 1073741824, nullptr),
    UT_INT(CORVANE_SIM_MAX_FIELD_AXIS, 4096, 1, 65536, nullptr),
    UT_INT(CORVANE_SIM_MAX_FIELD_VOXELS, 33554432, 1, 1073741824, nullptr),
    UT_INT(CORVANE_ERRORLOG_LEVEL, 3, 0, 6, nullptr),
    UT_INT(CORVANE_OSTIK_LINE_MAX, 1048576, 16, 1073741824, nullptr),
    UT_INT(CORVANE_IRIX_OSTRSTREAM_MAX_SIZE, 5242880, 16, 1073741824, nullptr),
    UT_INT(CORVANE_COMMAND_REPLY_MAX, 268435456, 1, 2147483646, nullptr),
    UT_INT(CORVANE_ZCC_MAX_TOKEN, 1048576, 1, 1073741824, nullptr),
    UT_INT(CORVANE_AUDIO_NULL, 0, 0, 1, nullptr),
    {0, nullptr, 0, 0, 0, nullptr}
};

// CORVANE_WF_GAMMA starts at -1 although its range is positive, the same unset marker as in the
// int table.
const ut_FltLookup theFltLookups[] = {
    UT_FLT(CORVANE_GAUSS_EXP, -3.0f, -20.0f, -0.1f, nullptr),
    UT_FLT(CORVANE_MITCHELL_B, 0.333333f, -10.0f, 10.0f, nullptr),
    UT_FLT(CORVANE_MITCHELL_C, 0.333333f, -10.0f, 10.0f, nullptr),
    UT_FLT(CORVANE_SYSTRACE_THRESHHOLD, 0.0f, 0.0f, 210.0f, nullptr),
    UT_FLT(CORVANE_CINEON_FILM_GAMMA, 0.6f, 1e-17f, 1e17f, "CINEON_FILM_GAMMA"),
    UT_FLT(CORVANE_CHOP_LINEWIDTH, 1.0f, 1.0f, 1e17f, "CHOP_LINE_WIDTH"),
    UT_FLT(CORVANE_COLOR_PICKER_GAMMA, 1.0f, 1e-17f, 1e17f, nullptr),
    UT_FLT(CORVANE_LINUX_DOUBLE_CLICK_TIME, 0.5f, 0.0f, 2.0f, nullptr),
    UT_FLT(CORVANE_LOD, 1.0f, 1e-17f, 1e17f, nullptr),
    UT_FLT(CORVANE_WF_GAMMA, -1.0f, 1e-17f, 1e17f, "WF_GAMMA"),
    UT_FLT(CORVANE_CHECK_XFORM, -1.0f, -1.0f, 0.1f, nullptr),
    {0, nullptr, 0.0f, 0.0f, 0.0f, nullptr}
};

// Not const, unlike its siblings, because the computed defaults are written into its rows.
ut_StrLookup theStringLookups[] = {
    UT_STR(HOME, nullptr, nullptr),
    UT_STR(USER, nullptr, nullptr),
    UT_STR(EDITOR, nullptr, nullptr),
    UT_STR(VISUAL, nullptr, nullptr),
    UT_STR(SHELL, nullptr, nullptr),
    UT_STR(CFS, nullptr, nullptr),
    UT_STR(CORVANE_OS, nullptr, nullptr),
    UT_STR(CORVANE_TEMP_DIR, nullptr, nullptr),
    UT_STR(CORVANE_DESKTOP_DIR, nullptr, nullptr),
    UT_STR(CORVANE_UNDO_DIR, nullptr, nullptr),
    UT_STR(CORVANE_MESSAGE_COMMAND, nullptr, nullptr),
    UT_STR(CORVANE_CONFIRM_COMMAND, nullptr, nullptr),
    UT_STR(CORVANE_ASSERT_COMMAND, nullptr, nullptr),
    UT_STR(CORVANE_SYSTRACE_FILENAME, nullptr, nullptr),
    UT_STR(CORVANE_DEFAULT_TEXTURE_COLOR, nullptr, nullptr),
    UT_STR(CORVANE_ZEL_DEFAULT_SURFACE, "opdef:/Shop/z_plastic", nullptr),
    UT_STR(CORVANE_ZEL_DEFAULT_LIGHT, "opdef:/Shop/z_asadlight", nullptr),
    UT_STR(CORVANE_ZEL_DEFAULT_PHOTON, "opdef:/Shop/z_ph_plastic", nullptr),
    UT_STR(CORVANE_ZEL_DEFAULT_AMBIENT, "opdef:/Shop/z_ambient", nullptr),
    UT_STR(CORVANE_ZEL_DEFAULT_MATTE, "opdef:/Shop/z_matte", nullptr),
    UT_STR(CORVANE_ZEL_DEFAULT_OGLSURF, "opdef:/Shop/z_oglmaterial", nullptr),
    UT_STR(CORVANE_ZEL_DEFAULT_OGLSEL, "opdef:/Shop/z_oglmaterial diff 1 1 0 spec 0 0 0", nullptr),
    UT_STR(CORVANE_ZEL_DEFAULT_SHADOW, "opdef:/Shop/z_rayshadow", nullptr),
    UT_STR(CORVANE_OGL_DBL_BUFFER_FIX, nullptr, nullptr),
    UT_STR(CORVANE_OGL_DISABLE_SMOOTH_STIPPLED_LINES, nullptr, nullptr),
    UT_STR(CORVANE_COPY_SUFFIX, "", nullptr),
    UT_STR(CORVANE_RMAN_CURVE_BASIS, nullptr, nullptr),
    UT_STR(CORVANE_CINEON_RENDER_LUT, nullptr, "CINEON_RENDER_LUT"),
    UT_STR(CORVANE_CINEON_PREVIEW_LUT, nullptr, nullptr),
    UT_STR(CORVANE_COP_DISK_DEFAULTNAME, nullptr, nullptr),
    UT_STR(CORVANE_IMAGE_DISPLAY_LUT, nullptr, nullptr),
    UT_STR(CORVANE_IMAGE_INSPECT_LUT, nullptr, nullptr),
    UT_STR(CORVANE_CHOP_UNITS, nullptr, "UNITS"),
    UT_STR(CORVANE_SOLVIK3_SHADOW, nullptr, nullptr),
    UT_STR(CORVANE_SOLVIK3_REFLECT, nullptr, nullptr),
    UT_STR(CORVANE_RI_SHADERPATH, nullptr, "RMAN_SHADERPATH"),
    UT_STR(CORVANE_RI_TEXTUREPATH, nullptr, nullptr),
    UT_STR(CORVANE_RI_EYESPLITS, nullptr, nullptr),
    UT_STR(CORVANE_FILE_VIEWER, "gazer", nullptr),
    UT_STR(CORVANE_UI_PATH, nullptr, nullptr),
    UT_STR(CORVANE_UI_RESOURCES, nullptr, nullptr),
    UT_STR(CORVANE_UI_APP_PATH, nullptr, nullptr),
    UT_STR(CORVANE_UI_AUDIO_PATH, nullptr, nullptr),
    UT_STR(CORVANE_UI_CURSOR_PATH, nullptr, nullptr),
    UT_STR(CORVANE_UI_ICON_PATH, nullptr, nullptr),
    UT_STR(CORVANE_STPATH, nullptr, nullptr),
    UT_STR(CORVANE_STEDIT, nullptr, nullptr),
    UT_STR(CORVANE_CHOP_IMAGE, nullptr, nullptr),
    UT_STR(CORVANE_DOUBLEBUFFER, nullptr, nullptr),
    UT_STR(CORVANE_WORKSHEET_BOXPICK, nullptr, nullptr),
    UT_STR(CORVANE_DEFOPTYPEPREFIX, nullptr, nullptr),
    UT_STR(CORVANE_VRML_CONVERT, "/usr/sbin/ivToVRML -t", nullptr),
    UT_STR(CORVANE_VRML_CONVERT2, "/usr/sbin/ivToVRML -t | /usr/sbin/vrml1ToVrml2", nullptr),
    UT_STR(CORVANE_ABEKAS_LOGNAME, nullptr, nullptr),
    UT_STR(CORVANE_ABEKAS_LOGPASSWD, nullptr, nullptr),
    UT_STR(CORVANE_MD_COMMAND, nullptr, nullptr),
    UT_STR(CORVANE_MD_COMMAND_FLIP, nullptr, nullptr),
    UT_STR(CORVANE_TIVRO_LOCKPATH, nullptr, nullptr),
    UT_STR(CORVANE_IP_COMMAND, nullptr, nullptr),
    UT_STR(CORVANE_IP_COMMAND_FLIP, nullptr, nullptr),
    UT_STR(CORVANE_VIEW_METACAM, nullptr, nullptr),
    UT_STR(CORVANE_PATH, nullptr, nullptr),
    UT_STR(CORVANE_DSO_PATH, nullptr, nullptr),
    UT_STR(CORVANE_IMAGE_DSO_PATH, nullptr, nullptr),
    UT_STR(CORVANE_AUDIO_DSO_PATH, nullptr, nullptr),
    UT_STR(CORVANE_OTL_PATH, nullptr, nullptr),
    UT_STR(CORVANE_OPLIBRARIES_PATH, nullptr, nullptr),
    UT_STR(CORVANE_OTLSCAN_PATH, nullptr, nullptr),
    UT_STR(CORVANE_SCRIPT_PATH, nullptr, nullptr),
    UT_STR(CORVANE_SOCO_PATH, nullptr, nullptr),
    UT_STR(CORVANE_GALLERY_PATH, nullptr, nullptr),
    UT_STR(CORVANE_DESK_PATH, nullptr, nullptr),
    UT_STR(CORVANE_MACRO_PATH, nullptr, nullptr),
    UT_STR(CORVANE_STOOLBAR_PATH, nullptr, nullptr),
    UT_STR(CORVANE_TOOLBAR_PATH, nullptr, nullptr),
    UT_STR(CORVANE_CUSTOM_PATH, nullptr, nullptr),
    UT_STR(CORVANE_TEXTURE_PATH, nullptr, nullptr),
    UT_STR(CORVANE_GEOMETRY_PATH, nullptr, nullptr),
    UT_STR(CORVANE_CLIP_PATH, nullptr, nullptr),
    UT_STR(CORVANE_ZEL_PATH, nullptr, nullptr),
    UT_STR(CORVANE_OUTLINEFONT_PATH, nullptr, nullptr),
    UT_STR(CORVANE_BACKUP_DIR, "./backup", nullptr),
    UT_STR(CORVANE_BACKUP_FILENAME, "$BASENAME_bak$N", nullptr),
    UT_STR(CORVANE_AUTOSAVE_FILENAME, "$BASENAME_auto$N", nullptr),
    UT_STR(CORVANE_VIEW_SOLVIK, "solvik -s.7 -L .7", nullptr),
    UT_STR(CORVANE_VIEW_RMAN, "render", nullptr),
    UT_STR(CORVANE_DEFAULT_RIB_RENDERER, "prman12.5", nullptr),
    UT_STR(CORVANE_THUMB_RENDER, nullptr, nullptr),
    UT_STR(CSITE, nullptr, nullptr),
    UT_STR(JOB, nullptr, nullptr),
    UT_STR(CORVANE_ERRORLOG_FILENAME, nullptr, nullptr),
    UT_STR(CORVANE_SPLASH_MESSAGE, nullptr, nullptr),
    {0, nullptr, nullptr, nullptr}
};


#undef UT_EXIST
#undef UT_INT
#undef UT_FLT
#undef UT_STR

// Markers for slots that no table row has filled. The number is exactly representable as a float,
// so the equality test on floats is reliable.
const int theIntSentinel = -399128;
const fpreal32 theFltSentinel = -399128.0f;
// Null is a legitimate string default, so the marker has to be another pointer. It must not be
// dereferenced or freed.
char *const theStrSentinel = reinterpret_cast<char *>(1);

// Shown in place of the one masked setting; its fixed length reveals nothing about the real text.
const char *const theMaskedSecret = "********";

// Names of every variable of the four tables; the values are unused.
// Made when first needed, not while the settings object is built: the
// symbol table's allocator makes a lock, and making the first lock reads
// the thread limit from the settings.
UT_SymbolTable *theVariableNames = nullptr;

const UT_SymbolTable &
variableNames()
{
    if (!theVariableNames)
    {
        UT_SymbolTable *names = new UT_SymbolTable;
        for (const ut_ExistLookup *row = theExistLookups; row->myName; ++row)
            names->addSymbol(row->myName, UT_Thing());
        for (const ut_IntLookup *row = theIntLookups; row->myName; ++row)
            names->addSymbol(row->myName, UT_Thing());
        for (const ut_FltLookup *row = theFltLookups; row->myName; ++row)
            names->addSymbol(row->myName, UT_Thing());
        for (const ut_StrLookup *row = theStringLookups; row->myName; ++row)
            names->addSymbol(row->myName, UT_Thing());
        // Assigned after the last name is in, so code that finds the pointer set gets a full
        // table.
        theVariableNames = names;
    }
    return *theVariableNames;
}

// Every environment access goes through the package's private environment.
const char *
envGet(const char *name)
{
    return CorvaneGetenv(name);
}

// A null value removes the variable, which differs from setting it to an empty text.
void
envSet(const char *name, const char *value)
{
    if (value)
        CorvaneSetenv(name, value);
    else
        CorvaneUnsetenv(name);
}

// Null stays null, so a slot can be copied and later freed without a special case.
char *
dupString(const char *s)
{
    return s ? ::strdup(s) : nullptr;
}

// Gives the name of the effective user, or "nobody" when the lookup fails or the name is empty.
// The caller owns the result.
char *
computeUserName()
{
    // sysconf returns -1 when the system sets no limit; 16384 bytes are used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? (size_t)size : 16384);
    struct passwd pw, *found = nullptr;
    const char *name = "nobody";
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0
        && found && found->pw_name && *found->pw_name)
        name = found->pw_name;
    // The name found points into buf, which ends with this function, so it has to be copied before
    // the return.
    char *user = ::strdup(name);
    // Spaces become underscores, so "jo doe" is stored as "jo_doe".
    for (char *p = user; *p; ++p)
        if (*p == ' ')
            *p = '_';
    return user;
}

// The five defaults that depend on the machine and the user; computed once
// per process and kept in the table (reachable, never freed).
void
computeStringDefaults()
{
    static bool theComputed = false;
    if (theComputed)
        return;
    // Set before the loop: if one of the calls below leads back here, the inner call returns at
    // once instead of recursing.
    theComputed = true;
    for (ut_StrLookup *row = theStringLookups; row->myName; ++row)
    {
        // Rows not named here keep the default written in the table.
        switch (row->mySlot)
        {
        case ENV_HOME: row->myDefault = UTgetTmpDir(); break;
        case ENV_USER: row->myDefault = computeUserName(); break;
        case ENV_CORVANE_OS: row->myDefault = "Linux"; break;
        case ENV_CORVANE_TEMP_DIR: row->myDefault = UTgetDefaultTmpDir(); break;
        case ENV_CORVANE_DESKTOP_DIR: row->myDefault = UTgetDesktopDir(); break;
        default: break;
        }
    }
}

// The leading decimal number of the text (strtol rules: what follows it is
// ignored, a text that is no number reads 0), clamped to [lo, hi];
// out-of-range values saturate in strtol and are clamped.
int
parseInt(const char *text, int lo, int hi)
{
    // For CORVANE_SOCKET_PORT, range 1 to 32767, "70000" gives 32767, "80x" gives 80, and "abc"
    // reads as 0 and is raised to 1.
    long v = ::strtol(text, nullptr, 10);
    if (v < lo)
        v = lo;
    else if (v > hi)
        v = hi;
    return (int)v;
}

// The same for floats (strtod rules); "nan" counts as no number.
fpreal32
parseFloat(const char *text, fpreal32 lo, fpreal32 hi)
{
    double v = ::strtod(text, nullptr);
    // NaN compares false with both bounds and would slip through the clamp, so it is turned into 0
    // first. For CORVANE_GAUSS_EXP that 0 is then clamped to -0.1.
    if (std::isnan(v))
        v = 0;
    // Clamp before narrowing: the bounds are finite floats.
    if (v < (double)lo)
        v = lo;
    else if (v > (double)hi)
        v = hi;
    return (fpreal32)v;
}

// Finds a row by slot with a linear search, so the table's order need not match the slot order.
// Null means that no row has this slot.
const ut_StrLookup *
findStringRow(int slot)
{
    for (const ut_StrLookup *row = theStringLookups; row->myName; ++row)
        if (row->mySlot == slot)
            return row;
    return nullptr;
}

} // namespace

// Makes a separate object that leaves theControl alone. It still runs the full set-up, including
// the writes back to the environment.
UT_EnvControl::UT_EnvControl() : UT_EnvControl(nullptr)
{
}

// The process object is published before it is filled: code that its own
// construction reaches (variable expansion, the temporary directory) then
// reads it, as far as it is filled, instead of making a second one.
UT_EnvControl::UT_EnvControl(UT_EnvControl **publish)
    : myInts{}, myFloats{}, myStrings{}
{
    // Has to come before doInit, since the code reached from there asks for the object through
    // theControl.
    if (publish)
        *publish = this;
    doInit();
}

UT_EnvControl::~UT_EnvControl()
{
    freeStrings();
}

UT_EnvControl *
UT_EnvControl::getControl()
{
    // theControl is published before set-up ends, since set-up may read it
    // on the building thread; other threads only see the finished object.
    static std::atomic<UT_EnvControl *> theReady{nullptr};
    static std::recursive_mutex theBuildLock;

    // Fast path without the lock. The acquire load pairs with the release store below, so a thread
    // that sees the pointer also sees the filled arrays.
    UT_EnvControl *ready = theReady.load(std::memory_order_acquire);
    if (ready)
        return ready;
    // Recursive because set-up may call back here on the same thread, which a plain mutex would
    // deadlock.
    std::lock_guard<std::recursive_mutex> guard(theBuildLock);
    // Reached by the building thread in the middle of set-up, which gets the partly filled object,
    // or by a thread that waited for the lock and gets the finished one.
    if (theControl)
        return theControl;
    // The result is not stored here because the constructor has already put it in theControl.
    new UT_EnvControl(&theControl);
    theReady.store(theControl, std::memory_order_release);
    return theControl;
}

// Leaves every slot null, so a second call in a row does nothing. The arrays start zeroed, which
// makes the first call during construction valid too.
void
UT_EnvControl::freeStrings()
{
    for (char *&s : myStrings)
    {
        if (s != theStrSentinel)
            ::free(s);
        s = nullptr;
    }
}

// Also used to start over after a change. Each run goes back to the defaults before reading the
// environment, so a variable that has since been removed regains its default instead of keeping
// its old value.
void
UT_EnvControl::doInit()
{
    // Must come first, because setDefaults copies the texts that this step puts into the table.
    computeStringDefaults();
    freeStrings();
    setDefaults();
    loadEnvironment();

    // These can come from computed defaults that the environment does not hold. Writing them back
    // lets code that reads the environment see the same values as code that reads the slots.
    static const UT_StrControl theExported[] = {
        ENV_USER, ENV_HOME, ENV_CORVANE_TEMP_DIR, ENV_CORVANE_DESKTOP_DIR};
    for (UT_StrControl slot : theExported)
    {
        const ut_StrLookup *row = findStringRow(slot);
        // A null slot is skipped, since passing null on would remove the variable.
        if (row && myStrings[slot])
            envSet(row->myName, myStrings[slot]);
    }
}

// Marks every slot, fills the slots that have a table row, then reports those still marked. A slot
// added to the enum without a row therefore shows up on standard error at start-up.
void
UT_EnvControl::setDefaults()
{
    freeStrings();
    for (int32 &v : myInts)
        v = theIntSentinel;
    for (fpreal32 &v : myFloats)
        v = theFltSentinel;
    for (char *&s : myStrings)
        s = theStrSentinel;

    for (const ut_ExistLookup *row = theExistLookups; row->myName; ++row)
        myInts[row->mySlot] = row->myDefault;
    for (const ut_IntLookup *row = theIntLookups; row->myName; ++row)
        myInts[row->mySlot] = row->myDefault;
    // Each slot gets its own copy, so freeing or replacing it leaves the table's text intact for
    // the next set-up.
    for (const ut_StrLookup *row = theStringLookups; row->myName; ++row)
        myStrings[row->mySlot] = dupString(row->myDefault);
    for (const ut_FltLookup *row = theFltLookups; row->myName; ++row)
        myFloats[row->mySlot] = row->myDefault;

    for (int i = 0; i < ENV_MAX_INT_CONTROLS; ++i)
        if (myInts[i] == theIntSentinel)
            ::fprintf(stderr, "EnvControl: missing int %d\n", i);
    for (int i = 0; i < ENV_MAX_FLT_CONTROLS; ++i)
        if (myFloats[i] == theFltSentinel)
            ::fprintf(stderr, "EnvControl: missing float %d\n", i);
    for (int i = 0; i < ENV_MAX_STR_CONTROLS; ++i)
    {
        if (myStrings[i] == theStrSentinel)
        {
            ::fprintf(stderr, "EnvControl: missing string %d\n", i);
            myStrings[i] = nullptr; // never hand the marker to a reader
        }
    }
}

// Overrides defaults for variables that exist and leaves the other slots alone. Lookup goes by the
// current name; the old names in the tables are not tried here.
void
UT_EnvControl::loadEnvironment()
{
    for (const ut_ExistLookup *row = theExistLookups; row->myName; ++row)
    {
        const char *v = envGet(row->myName);
        if (!v)
            continue;
        // "0" and "1" are taken literally, and another text, even an empty one, flips the default.
        // With "yes", CORVANE_GU_DEBUG goes from 0 to 1, while CORVANE_INTERACTIVE_ASSERTS goes
        // from 1 to 0.
        if (v[0] == '0' && v[1] == '\0')
            myInts[row->mySlot] = 0;
        else if (v[0] == '1' && v[1] == '\0')
            myInts[row->mySlot] = 1;
        else
            myInts[row->mySlot] = row->myDefault ? 0 : 1;
    }

    for (const ut_IntLookup *row = theIntLookups; row->myName; ++row)
    {
        const char *v = envGet(row->myName);
        if (v)
            myInts[row->mySlot] = parseInt(v, row->myMin, row->myMax);
    }

    for (const ut_StrLookup *row = theStringLookups; row->myName; ++row)
    {
        const char *v = envGet(row->myName);
        if (!v)
            continue;
        // Works on a copy, since the text returned by the environment is not this code's to edit.
        char *value = ::strdup(v);
        bool changed = false;
        // Backslashes become slashes in every string setting, not just in paths: "a\b" is stored
        // as "a/b".
        for (char *p = value; *p; ++p)
        {
            if (*p == '\\')
            {
                *p = '/';
                changed = true;
            }
        }
        ::free(myStrings[row->mySlot]);
        // The slot takes over the copy, after its default has been freed. An empty variable counts
        // as set and replaces the default with an empty text.
        myStrings[row->mySlot] = value;
        // Written back when something was replaced, so the environment and the slot agree.
        if (changed)
            envSet(row->myName, value);
    }

    for (const ut_FltLookup *row = theFltLookups; row->myName; ++row)
    {
        const char *v = envGet(row->myName);
        // Clamped to the row's range: "0" for CORVANE_LOD gives 1e-17, which keeps the value above
        // zero.
        if (v)
            myFloats[row->mySlot] = parseFloat(v, row->myMin, row->myMax);
    }
}

// Meant for output that people see: the one password slot gives a fixed mask when it is set, and
// null when it is not, so a reader can still tell the two apart. Other slots give their real text.
const char *
UT_EnvControl::getDisplayString(UT_StrControl slot)
{
    const char *v = getString(slot);
    if (v && slot == ENV_CORVANE_ABEKAS_LOGPASSWD)
        return theMaskedSecret;
    return v;
}

// Switches and numbers share one slot range, so both tables are searched, switches first. A slot
// in neither table gives null.
const char *
UT_EnvControl::getIntVar(UT_IntControl slot)
{
    for (const ut_ExistLookup *row = theExistLookups; row->myName; ++row)
        if (row->mySlot == slot)
            return row->myName;
    for (const ut_IntLookup *row = theIntLookups; row->myName; ++row)
        if (row->mySlot == slot)
            return row->myName;
    return nullptr;
}

const char *
UT_EnvControl::getFloatVar(UT_FltControl slot)
{
    for (const ut_FltLookup *row = theFltLookups; row->myName; ++row)
        if (row->mySlot == slot)
            return row->myName;
    return nullptr;
}

const char *
UT_EnvControl::getStringVar(UT_StrControl slot)
{
    const ut_StrLookup *row = findStringRow(slot);
    return row ? row->myName : nullptr;
}

// Null has two meanings here: the slot has no row, or its variable had no other name. getIntVar
// tells them apart.
const char *
UT_EnvControl::getOldIntVar(UT_IntControl slot)
{
    for (const ut_ExistLookup *row = theExistLookups; row->myName; ++row)
        if (row->mySlot == slot)
            return row->myOldName;
    for (const ut_IntLookup *row = theIntLookups; row->myName; ++row)
        if (row->mySlot == slot)
            return row->myOldName;
    return nullptr;
}

const char *
UT_EnvControl::getOldFloatVar(UT_FltControl slot)
{
    for (const ut_FltLookup *row = theFltLookups; row->myName; ++row)
        if (row->mySlot == slot)
            return row->myOldName;
    return nullptr;
}

// Gives the alternative name from the row, such as "UNITS" for CORVANE_CHOP_UNITS, or null when
// there is none.
const char *
UT_EnvControl::getOldStringVar(UT_StrControl slot)
{
    const ut_StrLookup *row = findStringRow(slot);
    return row ? row->myOldName : nullptr;
}

// Changes the slot and the environment together, creating the settings object if needed. Null
// removes the variable and leaves the slot null, not at its table default; the default returns
// with the next full set-up. A slot without a row is ignored.
void
UT_EnvControl::setStringVar(UT_StrControl slot, const char *value)
{
    const ut_StrLookup *row = findStringRow(slot);
    if (!row)
        return;
    UT_EnvControl *control = getControl();
    // Copied before the old text is freed, because value may be the very string that the slot
    // holds.
    char *copy = dupString(value);
    ::free(control->myStrings[slot]);
    control->myStrings[slot] = copy;
    envSet(row->myName, copy);
}

// To be called after a variable was changed in the environment. The entire set-up runs again even
// for one name, so string pointers obtained earlier are no longer valid afterwards.
void
UT_EnvControl::varChanged(const char *name)
{
    // Without a settings object there is nothing to refresh; the first getControl reads the
    // environment as it stands then.
    if (!name || !theControl)
        return;
    // Names outside the four tables cannot affect a slot, so they do not cost a reload.
    if (variableNames().findSymbol(name, nullptr))
        theControl->doInit();
}
