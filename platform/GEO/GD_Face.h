#ifndef GD_FACE_H
#define GD_FACE_H

#include "GEO_Face.h"

// A profile curve: a face of a profile detail (GD_Detail).
typedef GEO_Face GD_Face;

#endif
