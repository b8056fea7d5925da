#ifndef IGES_PARMOUTTEXT_H
#define IGES_PARMOUTTEXT_H

#include "IGES_OutText.h"

#include <string>
#include <vector>

// Parameter-data lines of one entity, kept in memory until the P section
// is written; columns 65-72 carry the entity's directory-entry number.
class IGES_ParmOutText : public IGES_OutText
{
public:
    IGES_ParmOutText(int first_sequence, int de_number);
    ~IGES_ParmOutText() override = default;

    int writeLine(const char *text) override;
    void formatSequence(char *dest) const override;
    int getDataWidth() const override { return 64; }

    int getNumLines() const { return int(myLines.size()); }
    const std::string &getLine(int i) const { return myLines[size_t(i)]; }

private:
    int myDENumber;
    std::vector<std::string> myLines;
};

#endif
