/*
 * Cuts a content type header at its semicolons, taking the first piece as the type and searching
 * the others for a charset.
 */
#include "nsNetUtil.h"

#include <cctype>

namespace
{
std::string
trim(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && isspace((unsigned char)s[b]))
        ++b;
    while (e > b && isspace((unsigned char)s[e - 1]))
        --e;
    return s.substr(b, e - b);
}
}

nsresult
NS_ParseContentType(const nsACString &raw, nsCString &type, nsCString &charset)
{
    const std::string &s = raw.str();
    const size_t semi = s.find(';');
    // Without a semicolon semi is npos, so substr takes the whole string and the loop below does
    // not run.
    std::string t = trim(s.substr(0, semi));
    for (char &c : t)
        c = (char)tolower((unsigned char)c);
    type.Assign(t.c_str());
    charset.Truncate();
    size_t pos = semi;
    while (pos != std::string::npos)
    {
        const size_t next = s.find(';', pos + 1);
        const std::string param = trim(s.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
        const size_t eq = param.find('=');
        if (eq != std::string::npos)
        {
            std::string key = trim(param.substr(0, eq));
            for (char &c : key)
                c = (char)tolower((unsigned char)c);
            std::string value = trim(param.substr(eq + 1));
            // The size test keeps a lone quote, which is both front and back, from being cut.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // Other parameters are dropped, and if charset is repeated the last one wins.
            if (key == "charset")
                charset.Assign(value.c_str());
        }
        pos = next;
    }
    return NS_OK;
}
