#ifndef GQ_FACE_H
#define GQ_FACE_H

class GEO_Primitive;
class GQ_Edge;

// A face of a GQ_Detail: one closed polygon, its first half-edge (from
// its vertex 0 to its vertex 1) and a pointer for the caller.
class GQ_Face
{
public:
    GEO_Primitive *getPrim() const { return myPrim; }
    GQ_Edge *getEdge() const { return myEdge; }
    int getIndex() const { return myIndex; }
    void *getUserData() const { return myData; }
    void setUserData(void *data) { myData = data; }

private:
    friend class GQ_Detail;
    GEO_Primitive *myPrim = nullptr;
    GQ_Edge *myEdge = nullptr;
    int myIndex = -1;
    void *myData = nullptr;
};

#endif
