/*
 * Stores a default as parallel lists of numbers and texts. Every constructor leaves both lists
 * equally long, so the component count can be taken from the numbers even for a text default. The
 * getters accept any index and fall back to 0, an empty text or the literal meaning.
 */
#ifndef DS_DefaultValue_h
#define DS_DefaultValue_h

#include <CH_StringMeaning.h>

#include <string>
#include <vector>

// A parameter's default: one or more components, each a number or a text
// (with what the text means).
class DS_DefaultValue
{
public:
    explicit DS_DefaultValue(double value) : myValues(1, value), myTexts(1) {}
    explicit DS_DefaultValue(const char *text)
        : myValues(1, 0.0), myTexts(1, text ? text : ""), myMeanings(1, CH_STRING_LITERAL),
          myIsText(true)
    {
    }
    // count numeric components.
    DS_DefaultValue(const float *values, int count)
    {
        // A null array or a count below 1 gives a default with no components.
        for (int i = 0; values && i < count; ++i)
            myValues.push_back(values[i]);
        myTexts.resize(myValues.size());
    }
    // count text components; meanings may be null (plain text).
    DS_DefaultValue(const char **texts, const CH_StringMeaning *meanings, int count)
        : myIsText(true)
    {
        for (int i = 0; texts && i < count; ++i)
        {
            myTexts.emplace_back(texts[i] ? texts[i] : "");
            myMeanings.push_back(meanings ? meanings[i] : CH_STRING_LITERAL);
        }
        // Pads the numbers with zeros, since getNumComponents() counts them.
        myValues.resize(myTexts.size());
    }

    bool isText() const { return myIsText; }
    int getNumComponents() const { return (int)myValues.size(); }
    double getValue(int i = 0) const { return i >= 0 && i < (int)myValues.size() ? myValues[i] : 0; }
    const char *getText(int i = 0) const
    {
        return i >= 0 && i < (int)myTexts.size() ? myTexts[i].c_str() : "";
    }
    CH_StringMeaning getMeaning(int i = 0) const
    {
        // Numeric defaults store no meanings at all, so they end up at the literal fallback.
        return i >= 0 && i < (int)myMeanings.size() ? myMeanings[i] : CH_STRING_LITERAL;
    }

private:
    std::vector<double> myValues;
    std::vector<std::string> myTexts;
    std::vector<CH_StringMeaning> myMeanings;
    bool myIsText = false;
};

#endif
