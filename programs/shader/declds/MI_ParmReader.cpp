/*
 * Translates a parsed shader declaration into dialog-script parameters and operator texts.
 * readCode() must run first: it copies the names, works out the contexts and converts each symbol,
 * and the getters then answer from that state. Contexts are stored as row numbers of a fixed type
 * table, which gives their names and library flags. Help text is looked up only when asked for and
 * then kept. The shader is borrowed, so it must outlive any readCode() call.
 */
#include "MI_ParmReader.h"

#include "MI_Shader.h"
#include "MI_Symbol.h"

#include <DS_ParmInfo.h>
#include <UT_PathSearch.h>

#include <cstdio>
#include <string>

namespace
{
struct ShaderType
{
    const char *name;
    int mask;
    bool library;
};
// Row positions are what the contexts array stores, while the masks are matched against the
// shader's apply flags.
const ShaderType theTypes[] = {
    {"lens", 0x1, true},          {"surface", 0x2, true},    {"light", 0x4, true},
    {"surfaceshadow", 0x8, true}, {"background", 0x10, true}, {"fog", 0x20, true},
    {"texture", 0x40, false},     {"photon", 0x80, true},    {"geometry", 0x100, true},
    {"displace", 0x200, true},    {"photonemitter", 0x400, false}, {"output", 0x800, true},
};
const int theNumTypes = int(sizeof(theTypes) / sizeof(theTypes[0]));
// The row used when the shader applies to nothing.
const ShaderType theUnknown = {"unknown", 0, false};
// One past the last table row, so it cannot clash with a real type.
const int theUnknownRow = theNumTypes;

int theDefaultColorSize = 3;

// Gives null for any other number, including the -1 stored when contexts are not split by type.
const ShaderType *
row(int k)
{
    if (k == theUnknownRow)
        return &theUnknown;
    return k >= 0 && k < theNumTypes ? &theTypes[k] : nullptr;
}
}

void
MI_ParmReader::setDefaultColorSize(int size)
{
    // Any size other than 4 becomes 3. The value is shared by all readers and is consulted during
    // readCode(), so it must be set before that.
    theDefaultColorSize = size == 4 ? 4 : 3;
}

int
MI_ParmReader::getDefaultColorSize()
{
    return theDefaultColorSize;
}

MI_ParmReader::MI_ParmReader(MI_Shader *s, bool splitPages, int, int perType)
    : DS_ParmReader(splitPages, false, false), shader(s),
      opName(UT_String::ALWAYS_DEEP, ""), opLabel(UT_String::ALWAYS_DEEP, ""),
      opPath(UT_String::ALWAYS_DEEP, ""), helpText(UT_String::ALWAYS_DEEP, ""),
      perTypeDirs(perType)
{
}

MI_ParmReader::~MI_ParmReader() = default;

void
MI_ParmReader::clearCode()
{
}

int
MI_ParmReader::readCode(const char *)
{
    opName = shader->name.nonNullBuffer();
    opLabel = shader->name.nonNullBuffer();
    opPath = (std::string(shader->sourceFile.nonNullBuffer()) + "/"
              + shader->name.nonNullBuffer()).c_str();
    // Emptying the text makes the next getHelp() search again under the current name.
    helpText = "";
    contexts.entries(0);
    if (perTypeDirs)
    {
        // One context per matching bit, in table order: flags 0x6 give rows 1 and 2, "surface" and
        // "light".
        for (int k = 0; k < theNumTypes; ++k)
            if (theTypes[k].mask & shader->applyFlags)
                contexts.append(k);
        if (shader->applyFlags == 0)
            contexts.append(theUnknownRow);
    }
    else
        contexts.append(-1);

    // Parameters from an earlier call are dropped so that reading again does not double them.
    clearParms();
    for (unsigned i = 0; i < shader->params.entries(); ++i)
    {
        const MI_Symbol *sym = shader->params(i);
        const int n = (int)sym->defaults.entries();
        const char *token = nullptr;
        int size = 1;
        bool text = false;
        switch (sym->type)
        {
        case 1: token = "toggle"; break;
        case 2: token = "integer"; break;
        case 3: token = "float"; break;
        case 4: token = "string"; text = true; break;
        case 5:
            // The number of defaults decides the colour size: four give "color4", three give
            // "color", and any other count falls back to the shared setting.
            if (n == 3 || n == 4)
                size = n;
            else
                size = theDefaultColorSize;
            token = size == 4 ? "color4" : "color";
            break;
        case 6: token = "float"; size = 3; break;
        case 7: token = "float"; size = 16; break;
        case 8: case 9: case 10: token = "image"; text = true; break;
        default: break;
        }
        // Types outside 1 to 10 have no token and produce no parameter.
        if (!token)
            continue;
        DS_ParmInfo *parm = new DS_ParmInfo(sym->name.nonNullBuffer());
        parm->setTypebyToken(token);
        parm->label = sym->label.nonNullBuffer();
        parm->vectorSize = size;
        if (text)
        {
            // An empty string default is left out rather than added as an empty value.
            if (sym->stringDefault.isstring())
            {
                const char *value = sym->stringDefault.buffer();
                const CH_StringMeaning meaning = CH_STRING_LITERAL;
                parm->defaults.emplace_back(&value, &meaning, 1);
            }
        }
        else if (n > 0)
            parm->defaults.emplace_back(sym->defaults.array(), n);
        appendParm(parm);
    }
    return 1;
}

const char *
MI_ParmReader::getHelp()
{
    // Text found or generated earlier is reused. The returned pointer refers to helpText, so it
    // should not be kept across another readCode().
    if (!helpText.isstring())
    {
        const UT_PathSearch *path = UT_PathSearch::getInstance(UT_CORVANE_PATH);
        UT_String found(UT_String::ALWAYS_DEEP, "");
        // The ".hlp" name wins if both files exist.
        for (const char *ext : {".hlp", ".help"})
        {
            const std::string name = std::string("mi_shaders/") + opName.nonNullBuffer() + ext;
            if (path && path->corvaneFindFile(name.c_str(), found))
                break;
            found = "";
        }
        FILE *fp = found.isstring() ? fopen(found.buffer(), "r") : nullptr;
        if (fp)
        {
            std::string text;
            char piece[512];
            // help files are small: stop at 16 MiB
            while (text.size() < (size_t(16) << 20) && fgets(piece, sizeof(piece), fp))
                text += piece;
            fclose(fp);
            helpText = text.c_str();
        }
    }
    // Reached also when the file was found but could not be opened or was empty, so the caller
    // gets some text in each case.
    if (!helpText.isstring())
    {
        const std::string text = std::string("Automatically generated operator")
                                 + ".\nNo help file mi_shaders/" + opName.nonNullBuffer()
                                 + ".hlp found";
        helpText = text.c_str();
    }
    return helpText.nonNullBuffer();
}

const char *
MI_ParmReader::getContextName(int k) const
{
    // Two lookups: k selects an entry of contexts, and that entry selects the table row. With
    // contexts 1 and 2, k = 1 gives row 2, "light".
    const ShaderType *r = k >= 0 && k < (int)contexts.entries() ? row(contexts(k)) : nullptr;
    return r ? r->name : "";
}

bool
MI_ParmReader::isLibraryContext(int k) const
{
    const ShaderType *r = k >= 0 && k < (int)contexts.entries() ? row(contexts(k)) : nullptr;
    // False for the unknown type, for an index out of range and for the single context of a reader
    // not split by type.
    return r && r->library;
}
