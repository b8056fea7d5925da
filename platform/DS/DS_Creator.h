#ifndef DS_Creator_h
#define DS_Creator_h

#include <iosfwd>
#include <string>

class DS_ParmReader;
class DS_ParmInfo;

// Writes a dialog script from what a reader collected.
//
// Format (our own): an optional header of "#" lines, then one block
//   {
//       name    "<operator>"
//       script  "<shader>"
//       label   "<label>"
//       (the subclass's information lines)
//       help { "<line>" ... }            when the reader has help
//       inputlabel <n> "<label>"        for each named input
//       parm {
//           name "<n>"  label "<l>"  type <token>  size <k>
//           default { <values> }  [range { <kind> <kind> <lo> <hi> }]
//           [invisible] [nolabel] [joinnext] [logarithmic]
//           [menu { "<token>" "<label>" ... }]  [help "<text>"]
//       }
//       group { name "<g>" parms { "<n>" ... } }
//   }
// Texts are quoted with backslashes before '"' and '\'. Groups: with the
// old (simplified) grouping every run of the group size of parameters is
// one group "Group <i>"; otherwise parameters that name a group are
// grouped by that name and the others by the group size.
class DS_Creator
{
public:
    DS_Creator(DS_ParmReader *reader, const char *creatorName);
    DS_Creator();
    virtual ~DS_Creator();

    DS_Creator(const DS_Creator &) = delete;
    DS_Creator &operator=(const DS_Creator &) = delete;

    static void setUseOldGrouping(bool old);
    static bool getUseOldGrouping();

    // Binds the output; false without a reader or for a failed stream. The
    // header and trailer name sourceName, else the reader's source path.
    bool openOutput(std::ostream &os, const char *sourceName = "");
    // Lets the reader build its parameter lists.
    bool prepareToWriteOutput();
    bool writeOutput();
    // Flushes; true when every write succeeded.
    bool closeOutput();

    static std::string quote(const std::string &text);

protected:
    virtual void writeHeader(std::ostream &os, const char *creatorName,
                             const char *sourceName);
    virtual void writeTrailer(std::ostream &os, const char *creatorName,
                              const char *sourceName);
    virtual bool writeInfo(std::ostream &os);
    virtual void writeExtraInfo(std::ostream &os);
    // The render-mask line, after the information lines (none by default).
    virtual void writeRenderMask(std::ostream &os);
    void writeParm(std::ostream &os, const DS_ParmInfo &parm);

    DS_ParmReader *myReader;
    std::string myCreatorName;
    std::string mySourceName;
    std::ostream *myOutput;
};

#endif
