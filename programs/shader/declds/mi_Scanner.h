#ifndef mi_Scanner_h
#define mi_Scanner_h

#include <cstddef>
#include <string>
#include <vector>

// The tokens of a scene-description file. There are no identifiers: text
// that is neither a keyword, a number, a string nor one of ",()[]{}=" is
// skipped a character at a time; "#" and "$" lines are skipped.
class mi_Scanner
{
public:
    enum Kind
    {
        END,
        KEYWORD,  // text is the keyword
        INTEGER,  // intValue
        FLOAT,    // floatValue
        STRING,   // text is what stands between the quotes
        CHAR      // text is the character
    };
    struct Token
    {
        Kind kind = END;
        std::string text;
        int intValue = 0;
        double floatValue = 0;
        // The line counter as it stands while the token is scanned: lines
        // are read whole, so a token counts the newline of its own line.
        int line = 1;
    };

    // The input must outlive the scanner.
    explicit mi_Scanner(const std::string &input);
    explicit mi_Scanner(std::string &&) = delete;

    void next(Token &token);

    static int numKeywords();

private:
    bool scanNumber(size_t pos, Token &token, size_t &end) const;
    bool scanString(size_t pos, Token &token, size_t &end);
    size_t matchKeyword(size_t pos) const;
    int lineAfter(size_t end);

    const std::string &myInput;
    size_t myPos = 0;
    // Line counting: the input is read in lines of at most 8192 bytes.
    size_t myChunkEnd = 0;
    int myNewlines = 0;
    // Positions from which a string never closes.
    std::vector<bool> myOpenToEnd;
};

#endif
