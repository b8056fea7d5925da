#ifndef UT_SPLITWORDS_H
#define UT_SPLITWORDS_H

// White-space word splitters with double-quote grouping. Words are runs of
// non-blank characters, or start after a double quote and run to the next
// double quote not preceded by a backslash (replaced by a NUL; backslashes
// stay in the word; a missing closing quote runs to the end). Each stores
// at most capacity - 1 word pointers and a null after the last one, and
// returns the number of words, or -1 when words did not fit (or capacity is
// below 1, when nothing is stored).

// Splits line in place after cutting it at its first newline. Any text
// left once capacity - 1 words are stored, blanks included, gives -1.
int splitWords(char *line, char **words, int capacity);
// splitWords on a copy of line in one process-wide buffer: the words stay
// valid until the next call.
int splitWordsCopy(const char *line, char **words, int capacity);
// Splits text in place after removing a newline that ends it. Blanks are
// skipped before the capacity check, so trailing blanks never give -1.
int splitLine(char *text, char **words, int capacity);

#endif
