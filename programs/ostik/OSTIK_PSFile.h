#ifndef OSTIK_PSFILE_H
#define OSTIK_PSFILE_H

#include <cstdio>
#include <string>

class UT_FileReplacer;

// A one-page PostScript program: stroked line records, filled triangles,
// the image-plane window mapped onto a clipped rectangle of the page.  The
// page is written beside its final name and moved there by close(), so an
// earlier file is only replaced by a complete one.
class OSTIK_PSFile
{
public:
    // Opens the file and writes the prologue; the writer is returned even
    // when the file cannot be made (it then writes nothing and failed()).
    static OSTIK_PSFile *open(const char *name);
    ~OSTIK_PSFile();
    OSTIK_PSFile(const OSTIK_PSFile &) = delete;
    OSTIK_PSFile &operator=(const OSTIK_PSFile &) = delete;

    void setLineWidth(float w);
    void setRoundCaps();
    void newPath();
    void stroke();
    void translate(float x, float y);
    void scale(float x, float y);
    void line(float x0, float y0, float x1, float y1);
    void tri(float x0, float y0, float x1, float y1, float x2, float y2);
    void showPage();
    void clipRect(float w, float h, float x0, float y0);
    void setPage(float xmin, float ymin, float xmax, float ymax, float w, float h, float x0,
                 float y0);
    // Finishes the file; false when any write, the flush or the rename
    // failed (the partial file is removed).
    bool close();
    bool failed() const { return myFailed; }

    // The number in the default stream form (%g).
    static std::string number(float v);

private:
    OSTIK_PSFile() = default;
    void put(const std::string &s);
    void nums(const float *v, int n, const char *tail);

    UT_FileReplacer *myOut = nullptr;
    FILE *myFile = nullptr;
    bool myFailed = false;
    float myXScale = 1.0f, myYScale = 1.0f;
    float myXOff = 0.0f, myYOff = 0.0f;
    int mySegments = 1;
};

#endif
