/*
 * Splits a spec at its first colon into scheme and path, and joins them again on request. The
 * scheme is stored in lower case and the path untouched, so "OPDEF:/Shop" reads back as
 * "opdef:/Shop".
 */
#include "nsSimpleURI.h"

#include "nsSupportsUtils.h"

#include <cctype>

nsresult
nsSimpleURI::QueryInterface(const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    NS_QI_ENTRY(nsIURI, this)
    NS_QI_ENTRY(nsISupports, this)
    *result = nullptr;
    return NS_NOINTERFACE;
}

nsresult
nsSimpleURI::SetSpec(const nsACString &spec)
{
    const std::string &s = spec.str();
    const size_t colon = s.find(':');
    // All checks come before the members are assigned, so a refused spec leaves the old URI whole.
    // A scheme needs a letter first, so ":x" and "1a:x" both fail.
    if (colon == std::string::npos || colon == 0 || !isalpha((unsigned char)s[0]))
        return NS_ERROR_MALFORMED_URI;
    for (size_t i = 0; i < colon; ++i)
        if (!isalnum((unsigned char)s[i]) && s[i] != '+' && s[i] != '-' && s[i] != '.')
            return NS_ERROR_MALFORMED_URI;
    std::string scheme = s.substr(0, colon);
    for (char &c : scheme)
        c = (char)tolower((unsigned char)c);
    mScheme.Assign(scheme.c_str());
    mPath = nsCString(s.substr(colon + 1));
    return NS_OK;
}

nsresult
nsSimpleURI::GetSpec(nsACString &spec)
{
    spec = nsCString(mScheme.str() + ":" + mPath.str());
    return NS_OK;
}

nsresult
nsSimpleURI::GetScheme(nsACString &scheme)
{
    scheme = mScheme;
    return NS_OK;
}

nsresult
nsSimpleURI::GetPath(nsACString &path)
{
    path = mPath;
    return NS_OK;
}
