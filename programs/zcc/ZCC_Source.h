#ifndef ZCC_Source_h
#define ZCC_Source_h

class UT_String;

// The source position the lexer keeps (file from line markers, line,
// column of the caret).
extern char *sourceFileName;
extern int sourceLine;
extern int sourceColumn;

// The next character of the preprocessed source as a signed byte value;
// -1 at the end of the input (also for an empty line and for a byte 0xFF).
// Keeps every line for message display, takes "#pragma" lines out and
// follows line markers.
int readSourceChar(char **file, int *line, int *column);
// True (and the crypt flag set) for the line "#pragma crypt".
bool isCryptPragma(const char *line);
// Whether the last end of input came from a byte 0xFF.
bool sourceEndedByFF();
void setPreprocessOnly(int on);
int isPreprocessOnly();
// Takes the preprocessed lines from this function in place of the
// preprocessor (tests and the fuzz target); null restores the preprocessor.
typedef bool (*ZCC_LineSource)(UT_String &line, void *data);
void setSourceLineProvider(ZCC_LineSource source, void *data);
// Forgets the current line and position (a new input).
void resetSourceInput();
// Message without a second text, through the compiler's log.
void reportMessage(int code, int fileId, int line, int column, const char *arg);

#endif
