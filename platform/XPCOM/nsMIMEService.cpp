/*
 * Maps a file's extension to a content type through a small fixed table, using the path alone, so
 * the file need not exist.
 */
#include "nsMIMEService.h"

#include "nsIFile.h"
#include "nsSupportsUtils.h"

#include <cctype>
#include <cstring>

nsresult
nsMIMEService::QueryInterface(const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    NS_QI_ENTRY(nsIMIMEService, this)
    NS_QI_ENTRY(nsISupports, this)
    *result = nullptr;
    return NS_NOINTERFACE;
}

nsresult
nsMIMEService::GetTypeFromFile(nsIFile *file, nsACString &type)
{
    static const struct
    {
        const char *ext, *type;
    } theTypes[] = {
        {"html", "text/html"}, {"htm", "text/html"},  {"txt", "text/plain"},
        {"xml", "text/xml"},   {"css", "text/css"},   {"js", "application/x-javascript"},
        {"png", "image/png"},  {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
    };
    // Emptied before any check, so each failure leaves an empty type.
    type.Truncate();
    if (!file)
        return NS_ERROR_NULL_POINTER;
    nsCString path;
    file->GetNativePath(path);
    const char *slash = strrchr(path.get(), '/');
    // Searching from the last slash keeps a dot in a directory name from counting: "/a.b/c" has no
    // extension.
    const char *dot = strrchr(slash ? slash : path.get(), '.');
    if (!dot)
        return NS_ERROR_NOT_AVAILABLE;
    // The table is in lower case, so "a.HTML" must become "html" to match.
    std::string ext(dot + 1);
    for (char &c : ext)
        c = (char)tolower((unsigned char)c);
    for (const auto &t : theTypes)
        if (ext == t.ext)
        {
            type.Assign(t.type);
            return NS_OK;
        }
    return NS_ERROR_NOT_AVAILABLE;
}
