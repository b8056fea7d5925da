#ifndef CPP_IDENT_H
#define CPP_IDENT_H

#include <cctype>

// Characters of preprocessor identifiers: a letter or '_' first, then
// letters, digits and '_'.
inline bool
CPPisIdentStart(char c)
{
    return std::isalpha((unsigned char)c) || c == '_';
}

inline bool
CPPisIdentChar(char c)
{
    return std::isalnum((unsigned char)c) || c == '_';
}

#endif
