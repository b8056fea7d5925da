#ifndef PRM_NAME_H
#define PRM_NAME_H

// A parameter's or menu item's token (the name values are stored under) and
// label (what users read).  The texts are borrowed, never copied: they must
// outlive the name (string literals, or storage a menu generator keeps).
// A name with a null token ends a menu's item list.

class PRM_Name
{
public:
    constexpr PRM_Name(const char *token = nullptr, const char *label = nullptr, int flags = 0)
        : myToken(token), myLabel(label), myFlags(flags)
    {
    }

    constexpr const char *getToken() const { return myToken; }
    // The label, or the token when there is no label.
    constexpr const char *getLabel() const { return myLabel ? myLabel : myToken; }
    constexpr int getFlags() const { return myFlags; }
    constexpr bool isListEnd() const { return myToken == nullptr; }

    void setToken(const char *token) { myToken = token; }
    void setLabel(const char *label) { myLabel = label; }
    void setTokenAndLabel(const char *token, const char *label)
    {
        myToken = token;
        myLabel = label;
    }
    void setAsListEnd()
    {
        myToken = nullptr;
        myLabel = nullptr;
    }

private:
    const char *myToken;
    const char *myLabel;
    int myFlags;
};

#endif
