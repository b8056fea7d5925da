/*
 * Wraps std::string so that a null C string counts as empty when constructing, assigning,
 * appending or comparing.
 */
#ifndef nsCString_h
#define nsCString_h

#include <string>

// An 8-bit string.
class nsCString
{
public:
    nsCString() = default;
    nsCString(const char *s) : myText(s ? s : "") {}
    nsCString(const std::string &s) : myText(s) {}

    // The pointer holds only until the string is next changed or destroyed.
    const char *get() const { return myText.c_str(); }
    size_t Length() const { return myText.size(); }
    bool IsEmpty() const { return myText.empty(); }
    void Assign(const char *s) { myText = s ? s : ""; }
    void Assign(const nsCString &s) { myText = s.myText; }
    void Append(const char *s) { myText += s ? s : ""; }
    void Truncate() { myText.clear(); }
    bool Equals(const char *s) const { return myText == (s ? s : ""); }
    const std::string &str() const { return myText; }

private:
    std::string myText;
};

// Both are aliases of one class, so functions cannot be overloaded on them.
typedef nsCString nsACString;
typedef nsCString nsAFlatCString;

#endif
