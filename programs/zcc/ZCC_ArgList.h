#ifndef ZCC_ArgList_h
#define ZCC_ArgList_h

// A list of named, typed arguments: count, the names (each allocated with
// malloc) and the type codes. An initialised list has both arrays even
// when the count is 0.
struct ZCC_ArgList
{
    int count;
    char **names;
    int *types;

    // Count 0 with one-slot arrays; false when allocation fails.
    bool init();
    // Appends a copy of the name and the type; false when allocation fails.
    bool append(const char *name, int type);
    // Deep copy into dest (which must not own anything); a source of count
    // 0 gives a one-slot name array holding nothing and a type of -2.
    bool copyTo(ZCC_ArgList &dest) const;
    // Frees the arrays (and the names when asked); count 0.
    void clear(bool freeNames);
};

#endif
