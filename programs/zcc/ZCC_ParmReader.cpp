#include "ZCC_ParmReader.h"
#include "ZCC_Compiler.h"

#include <DS_ParmInfo.h>
#include <UT_String.h>
#include <ZEL_Assemble.h>
#include <ZEL_Context.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
std::string
withoutZel(const char *name)
{
    std::string n = name ? name : "";
    // A name that is just ".zel" becomes empty, and the ending is matched in lower case only.
    if (n.size() >= 4 && n.compare(n.size() - 4, 4, ".zel") == 0)
        n.resize(n.size() - 4);
    return n;
}

int
dataType(const std::string &type)
{
    // The order matters: the result is the position plus one, and the switch in buildParms relies
    // on it, so "vector4" is 1, "string" is 5 and "matrix" is 7. Zero means an unknown type.
    static const char *const theTypes[] = {"vector4", "vector", "float", "int",
        "string", "matrix3", "matrix"};
    for (int i = 0; i < 7; ++i)
        if (type == theTypes[i])
            return i + 1;
    return 0;
}

const char *
uiToken(int uiType)
{
    static const char *const theTokens[] = {"none", "color", "direction", "vector",
        "vector4", "uv", "uvw", "angle", "toggle", "button", "file", "image",
        "geometry", "oppath", "oplist", "embed"};
    // The index is the uiType of a UI record, so 5 gives "uv"; a value outside 0 to 15 falls back
    // to "float".
    return uiType >= 0 && uiType < 16 ? theTokens[uiType] : "float";
}

// The stored value words of a declaration.
std::vector<std::string>
valueWords(const std::string &value)
{
    std::vector<std::string> out;
    // The splitting works on a private copy, and the words are turned into strings before that
    // copy goes away.
    UT_String copy(value.c_str(), 1);
    char *words[40];
    const int n = copy.parseInPlace(words, 40);
    for (int i = 0; i < n; ++i)
        out.push_back(words[i]);
    return out;
}
}

ZCC_ParmReader::ZCC_ParmReader(ZCC_Compiler *compiler, ZEL_Assemble *assembler,
                               ZEL_Context *context, bool includeHidden)
    : DS_ParmReader(true, true, true), myCompiler(compiler),
      myContextName(context ? context->getName() : ""), myAssembler(assembler),
      myContext(context), myOwnsAssembler(false), myIncludeHidden(includeHidden)
{
}

ZCC_ParmReader::~ZCC_ParmReader()
{
    clearCode();
}

void
ZCC_ParmReader::clearCode()
{
    // Only an assembler loaded by readCode is deleted; a borrowed one is just forgotten.
    if (myOwnsAssembler)
        delete myAssembler;
    myAssembler = nullptr;
    myOwnsAssembler = false;
}

int
ZCC_ParmReader::readCode(const char *path)
{
    // The previous code is dropped first, so a failed load leaves the reader without an assembler.
    clearCode();
    myAssembler = ZEL_Context::loadSymbolTable(myContext, path);
    if (!myAssembler)
    {
        fprintf(stderr, "Unable to load ZEL code %s\n", path ? path : "");
        return 0;
    }
    // Ownership is noted before the file is opened again, so clearCode still frees the assembler
    // if that open fails.
    myOwnsAssembler = true;
    FILE *fp = fopen(path, "rb");
    if (!fp)
        return 0;
    char line[8192];
    while (fgets(line, sizeof line, fp))
        if (!strncmp(line, "#pragma", 7))
        {
            // Cuts the line at its newline; with none present, this just rewrites the terminator.
            line[strcspn(line, "\n")] = 0;
            parsePragma(line);
        }
    fclose(fp);
    return 1;
}

int
ZCC_ParmReader::parsePragma(const char *text)
{
    UT_String copy(text ? text : "", 1);
    char *words[256];
    const int n = copy.parseInPlace(words, 256);
    if (n < 2 || !myAssembler)
        return 0;
    const std::string key = words[1];
    ZEL_Assemble *as = myAssembler;
    struct Row
    {
        const char *key;
        int low, high;  // word count range; high -1: no upper bound
        int call;       // 0 ld_ui, 1 help, 2 info, 3 name, 4 rendermask, 5 inputlabel, 6 none
    };
    static const Row theRows[] = {
        {"help", 3, -1, 1}, {"info", 3, -1, 2}, {"name", 3, 3, 3},
        {"bindselector", 9, 9, 0}, {"bindselectorreserved", 12, 12, 0},
        {"bindhandle", 6, 7, 0}, {"bindhandlereserved", 6, 7, 0},
        {"disable", 5, -1, 0}, {"callback", 4, 4, 0}, {"parmhelp", 4, 4, 0},
        {"label", 4, 4, 0}, {"hint", 4, 5, 0}, {"range", 5, 5, 0},
        {"choice", 5, -1, 0}, {"parmtag", 5, -1, 0}, {"attribute", 5, -1, 0},
        {"choicereplace", 5, -1, 0}, {"choicetoggle", 5, -1, 0},
        {"choicescript", 4, 4, 0}, {"choicereplacescript", 4, 4, 0},
        {"choicetogglescript", 4, 4, 0}, {"group", 4, -1, 0}, {"export", 4, 4, 0},
        {"bindselector", 12, 12, 0}, {"rendermask", 3, 3, 4}, {"inputlabel", 4, 4, 5},
        {"crypt", 2, 2, 6},
        // the end of a scrambled section is the source reader's too
        {"endcrypt", 2, 2, 6},
    };
    // A key whose word count does not fit does not end the search, which lets "bindselector" have
    // one row for 9 words and another for 12. With 10 words it matches neither and goes on to the
    // compiler below.
    for (const Row &r : theRows)
    {
        if (key != r.key || n < r.low || (r.high >= 0 && n > r.high))
            continue;
        switch (r.call)
        {
        case 0: return ZEL_Assemble::ld_ui(as, n, words);
        case 1: return ZEL_Assemble::ld_help(as, n - 1, words + 1);
        case 2: return ZEL_Assemble::ld_info(as, n - 1, words + 1);
        case 3: as->label = words[2]; return 1;
        case 4: return ZEL_Assemble::ld_rendermask(as, n, words);
        case 5: return ZEL_Assemble::ld_inputlabel(as, n, words);
        default: return 1;
        }
    }
    // Whatever no row accepts is offered to the compiler as operator information; without a
    // compiler it is refused.
    return myCompiler ? myCompiler->setOperatorInfo(n, words) : 0;
}

int
ZCC_ParmReader::buildParms()
{
    clearParms();
    if (!myAssembler)
        return 0;
    for (int i = 0; i < 4; ++i)
        bindings[i].clear();
    if (collectsGroups())
        for (const ZEL_Assemble::Declaration &d : myAssembler->declarations())
        {
            const ZEL_Assemble::UIRecord *ui = myAssembler->getUI(d.name.c_str());
            // Groups are listed in order of first appearance, without duplicates. Hidden
            // parameters add none here, even when myIncludeHidden is set.
            if (ui && !(ui->flags & 1) && !ui->group.empty())
            {
                bool have = false;
                for (const std::string &g : groups)
                    have = have || g == ui->group;
                if (!have)
                    groups.push_back(ui->group);
            }
        }
    for (int list = 0; list < 4; ++list)
        for (const std::vector<std::string> &b : myAssembler->bindings[list])
        {
            // The first six words are texts, with missing ones empty. Words seven to ten are
            // numbers, read for lists 0 and 1 only: an eight-word binding there fills two numbers
            // and leaves the other two 0.
            const char *texts[6] = {"", "", "", "", "", ""};
            int numbers[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < b.size() && k < 6; ++k)
                texts[k] = b[k].c_str();
            for (size_t k = 6; list < 2 && k < b.size() && k < 10; ++k)
                numbers[k - 6] = atoi(b[k].c_str());
            bindings[list].emplace_back(new DS_SelectorBinding(texts, numbers));
        }
    for (const ZEL_Assemble::Declaration &d : myAssembler->declarations())
    {
        const int type = dataType(d.type);
        if (d.kind != "parm" && d.kind != "export")
            continue;
        if (!type)
            continue;
        const ZEL_Assemble::UIRecord *ui = myAssembler->getUI(d.name.c_str());
        // Flag 1 marks a hidden parameter, which is skipped unless the reader was made to include
        // them.
        if (ui && (ui->flags & 1) && !myIncludeHidden)
            continue;
        DS_ParmInfo *p = new DS_ParmInfo(d.name.c_str());
        std::string token = "float";
        // A missing UI record counts as type 0, the same as "none", so both get the default token
        // of their data type below.
        const int uiType = ui ? ui->uiType : 0;
        p->label = ui && !ui->label.empty() ? ui->label : d.name;
        if (ui)
        {
            token = uiToken(ui->uiType);
            if (ui->flags & 2)
            {
                p->hasRange = true;
                // Flags 32 and 64 switch the low and the high end separately from kind 1 to kind
                // 3.
                p->rangeKind[0] = (ui->flags & 32) ? 3 : 1;
                p->rangeKind[1] = (ui->flags & 64) ? 3 : 1;
                p->range[0] = ui->range[0];
                p->range[1] = ui->range[1];
            }
        }
        const std::vector<std::string> values = valueWords(d.value);
        int count = 1;
        switch (type)
        {
        case 1: count = 4; if (!ui) token = "float"; break;
        // A vector shown as "uv" keeps two components, so the value "1 2 3" gives the defaults 1
        // and 2.
        case 2: count = token == "uv" ? 2 : 3; if (!ui) token = "float"; break;
        case 3: count = 1; if (!ui) token = "float"; break;
        case 4: token = uiType == 0 ? "integer" : token; break;
        case 5: token = uiType == 0 ? "string" : token; break;
        case 6: token = "float"; count = 9; break;
        case 7: token = "float"; count = 16; break;
        default: break;
        }
        if ((type == 1 || type == 2 || type == 3) && uiType == 0)
            token = "float";
        p->vectorSize = count;
        // A string keeps its whole value as one default, less one pair of enclosing quotes. Other
        // types take up to count numbers, and a shorter value simply gives fewer defaults.
        if (type == 5)
        {
            std::string text = d.value;
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
                text = text.substr(1, text.size() - 2);
            p->defaults.emplace_back(text.c_str());
        }
        else
            for (int k = 0; k < count && k < (int)values.size(); ++k)
                p->defaults.emplace_back(strtod(values[(size_t)k].c_str(), nullptr));
        p->setTypebyToken(token.c_str());
        if (ui)
        {
            // Either flag 1 or flag 4 makes the parameter invisible; flag 1 gets this far only
            // when hidden parameters are included.
            if (ui->flags & 5)
                p->addTypeFlags(PRM_TYPE_INVISIBLE);
            if (ui->flags & 8)
                p->addTypeFlags(PRM_TYPE_LABEL_NONE);
            if (ui->flags & 16)
                p->addTypeFlags(PRM_TYPE_JOIN_NEXT);
            p->setLogarithmic(ui->flags >= 128);
            p->help = ui->help;
            p->group = ui->group;
            p->menu = ui->menu;
            p->menuReplace = ui->menuReplace;
            p->valueLists = ui->valueLists;
        }
        appendParm(p);
    }
    return getNumParms();
}

const char *
ZCC_ParmReader::getOpName()
{
    // The result is held in myText, which getShaderName and getOpLabel also overwrite, so a caller
    // must copy it before calling one of them.
    myText = myCompiler && myCompiler->operatorName.isstring()
                 ? myCompiler->operatorName.buffer()
                 : withoutZel(ZEL_Assemble::getName());
    return myText.c_str();
}

const char *
ZCC_ParmReader::getShaderName()
{
    myText = myCompiler && myCompiler->shaderFileName.isstring()
                 ? myCompiler->shaderFileName.buffer()
                 : withoutZel(ZEL_Assemble::getName());
    return myText.c_str();
}

const char *
ZCC_ParmReader::getOpLabel()
{
    if (myCompiler && myCompiler->operatorLabel.isstring())
        myText = myCompiler->operatorLabel.buffer();
    else if (myAssembler && !myAssembler->label.empty())
        myText = withoutZel(myAssembler->label.c_str());
    else
        myText = withoutZel(ZEL_Assemble::getName());
    return myText.c_str();
}

const char *
ZCC_ParmReader::getHelp()
{
    // The text belongs to the assembler, so the pointer ends with clearCode.
    return myAssembler ? myAssembler->help.c_str() : "";
}

const char *
ZCC_ParmReader::getInfo()
{
    return myAssembler ? myAssembler->info.c_str() : "";
}

const char *
ZCC_ParmReader::getInputLabel(int index)
{
    if (!myAssembler || index < 0 || index >= (int)myAssembler->inputLabels.size())
        return "";
    return myAssembler->inputLabels[(size_t)index].c_str();
}

const char *
ZCC_ParmReader::getRenderMask()
{
    return myAssembler ? myAssembler->renderMask.c_str() : "";
}
