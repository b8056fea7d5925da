/*
 * Finds the message file and turns its lines into a table from code to text. Both load and parse
 * empty the table and feed it line by line to addLine, which does the actual decoding; find then
 * looks codes up.
 */
#include "ZCC_MessageDatabase.h"

#include <UT_InstallData.h>
#include <UT_PathSearch.h>
#include <UT_WorkBuffer.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

std::string
ZCC_MessageDatabase::findFile()
{
    UT_WorkBuffer path;
    if (const UT_PathSearch *search = UT_PathSearch::getInstance(UT_CORVANE_PATH))
        if (search->corvaneFindFile("error/ZCC", path))
            return path.buffer();
    if (UT_InstallData::findFile("error/ZCC", path))
        return path.buffer();
#ifdef ZCC_BUILTIN_DATA_DIR
    const char *builtin = ZCC_BUILTIN_DATA_DIR "/error/ZCC";
    if (::access(builtin, R_OK) == 0)
        return builtin;
#endif
    return std::string();
}

bool
ZCC_MessageDatabase::load(const char *path)
{
    // A file that cannot be opened leaves the earlier texts in place, as the table is cleared only
    // after this check.
    FILE *fp = path && *path ? fopen(path, "rb") : nullptr;
    if (!fp)
        return false;
    myTexts.clear();
    // Lines are read in pieces of at most 8215 characters; the rest of a
    // longer line reads as a line of its own.
    char piece[8216];
    while (fgets(piece, sizeof(piece), fp))
        addLine(piece);
    fclose(fp);
    return true;
}

void
ZCC_MessageDatabase::parse(const char *text)
{
    myTexts.clear();
    std::string line;
    for (const char *p = text; p && *p;)
    {
        const char *e = strchr(p, '\n');
        size_t n = e ? (size_t)(e - p) : strlen(p);
        line.assign(p, n);
        addLine(line.c_str());
        p += n + (e ? 1 : 0);
    }
}

void
ZCC_MessageDatabase::addLine(const char *line)
{
    const char *p = line;
    while (*p && isspace((unsigned char)*p))
        ++p;
    if (!isdigit((unsigned char)*p))
        return;
    long code = 0;
    while (isdigit((unsigned char)*p))
    {
        // Keeps the code within int: the largest value still extended is 214748363, giving at most
        // 2147483639. Later digits are skipped, so 9999999999 reads as 999999999.
        if (code < INT_MAX / 10)
            code = code * 10 + (*p - '0');
        ++p;
    }
    // One character is dropped whatever it is; further blanks before the text are kept.
    if (*p)
        ++p;
    std::string text(p);
    while (!text.empty() && isspace((unsigned char)text.back()))
        text.pop_back();
    auto it = myTexts.find((int)code);
    if (it == myTexts.end())
        myTexts.emplace((int)code, text);
    else
        it->second += " " + text;
}

const char *
ZCC_MessageDatabase::find(int code) const
{
    auto it = myTexts.find(code);
    // The pointer leads into the table, so it does not outlast the next load or parse.
    return it == myTexts.end() ? nullptr : it->second.c_str();
}
