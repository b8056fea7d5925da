#ifndef SIMHOST_GEOMETRYWRITER_H
#define SIMHOST_GEOMETRYWRITER_H

// Writes the geometry of a simulation state, one file per frame: every
// object's "Geometry" data, moved by its own transform and the object's
// position, and the volumes of its scalar, vector and matrix fields (one
// per component, named after the data), merged in object-id order with a
// primitive group named after each object.  File names come from a pattern in which $F stands for the
// frame number and $F2 .. $F9 for it padded with zeros to that many
// digits.  Names ending in .obj are written as OBJ meshes, in .bgeo as
// the binary form of our geometry format, all others as its text form.

#include <string>

class GU_Detail;
class SIM_SimulationState;

class SIMHOST_GeometryWriter
{
public:
    // False, with a message, when the pattern has no $F.
    static bool checkPattern(const std::string &pattern, std::string &error);
    static std::string expandPattern(const std::string &pattern, int frame);

    // The merged geometry of the state's objects.
    static void collect(const SIM_SimulationState &state, GU_Detail &out);
    // Writes the state's geometry for the frame; false with a message when
    // the file cannot be written.  path receives the file name.
    static bool write(const SIM_SimulationState &state, const std::string &pattern, int frame,
                      std::string &path, std::string &error);

private:
    SIMHOST_GeometryWriter() = delete;
};

#endif
