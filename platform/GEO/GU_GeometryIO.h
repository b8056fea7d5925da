#ifndef GU_GEOMETRYIO_H
#define GU_GEOMETRYIO_H

#include "SYS_Types.h"
#include <iosfwd>
#include <string>
#include <vector>

class GB_AttributeDict;
class GB_Basis;
class GB_GroupList;
class GEO_Detail;
class GEO_Primitive;
class GEO_Profiles;
class GEO_TPSurf;
class GU_Detail;
class UT_IStream;

// Saves and loads a whole detail in the Corvane geometry format, text or
// binary (the layout is described in GU_GeometryIO.cpp).  A load reads
// exactly one saved detail from the stream and stops after its end mark.
class GU_GeometryIO
{
public:
    // False when the stream failed.
    static bool save(const GEO_Detail &gdp, std::ostream &os, bool binary);
    // Reads either form.  On success the detail holds the loaded geometry;
    // on failure it is unchanged, an error record is added and false is
    // returned.
    static bool load(GU_Detail &gdp, UT_IStream &is);

private:
    GU_GeometryIO(std::ostream *os, UT_IStream *is, bool binary);

    // The binary layout of one class's values against its records.
    struct ValuePlan;

    // Writing goes through a large buffer; tags appear only in the text form.
    void flushOut();
    // n bytes of the buffer to fill.
    char *room(size_t n);
    void raw(const char *data, size_t n);
    void tag(const char *word);
    void newline();
    void putInt(int32 v);
    void putFloat(fpreal32 v);
    void putString(const std::string &s);
    void putValue(int type, int size, const char *data);
    void putValues(const GB_AttributeDict &dict, const void *record);
    void putValues(const ValuePlan &plan, const void *record);
    void putDict(const GB_AttributeDict &dict, const char *label);
    void putGroups(const GB_GroupList &groups, const char *label);
    void putBasis(const GB_Basis *basis);
    void putPrimData(const GEO_Primitive &prim);
    void putProfiles(const GEO_Profiles *prof);
    void putBody(const GEO_Detail &gdp);
    void putDetail(const GEO_Detail &gdp);

    // Reading: each returns false (and stays false) on bad or missing input.
    // Binary input is read ahead in blocks, but never beyond the bytes that
    // a valid detail must still hold (myKnownEnd), so that the stream stops
    // right after the end mark.
    bool need(size_t n);
    void mustFollow(int64 bytes);
    bool token(std::string &tok, int64 max_len);
    bool expect(const char *word);
    bool getInt(int32 &v);
    bool getCount(int32 &v, int32 max);
    bool getFloat(fpreal32 &v);
    bool getString(std::string &s);
    bool getValue(int type, int size, char *data);
    bool getValues(const GB_AttributeDict &dict, void *record);
    bool getValues(const ValuePlan &plan, void *record);
    bool getDict(GB_AttributeDict &dict, const char *label);
    bool getGroups(GB_GroupList &groups, const char *label, int32 nelems);
    bool getFloats(std::vector<fpreal32> &values, int64 n);
    bool getBasis(GB_Basis *basis);
    bool getProfiles(GEO_TPSurf &surf);
    GEO_Primitive *getPrimitive(GEO_Detail &gdp, int32 type, int32 flags, int32 nv,
                                const ValuePlan &primplan);
    bool getPoints(GEO_Detail &gdp, int32 npts, const ValuePlan &plan);
    bool getVertices(GEO_Detail &gdp, GEO_Primitive &prim, int32 nv, const ValuePlan &plan);
    bool getDetail(GEO_Detail &gdp);
    bool fail();

    std::ostream *myOS;
    UT_IStream *myIS;
    bool myBinary;
    bool myOK;
    bool myLineStart;
    std::vector<char> myOut;
    size_t myOutLen;
    std::vector<char> myIn;
    size_t myInPos;
    size_t myInEnd;
    int64 myFetched;  // binary bytes taken from the stream into myIn
    int64 myKnownEnd; // a valid detail holds at least this many of them
};

#endif
