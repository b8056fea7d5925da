#ifndef OP_Operator_h
#define OP_Operator_h

class UT_StringArray;

// The operator library's per-family registries of reserved parameter
// names: parameters every operator of a family has, so that a shader
// parameter of such a name would clash with them.
class OP_Operator
{
public:
    // The list of a family ("Sop", "Pop", "Cop2", "Chop", "Shop", ...),
    // owned by the library; an empty list for a family nobody registered.
    static const UT_StringArray &getReservedParameters(const char *family);
    // Adds a name to a family's list (once).
    static void addReservedParameter(const char *family, const char *name);
};

// The families' registrations; each adds its names once however often it
// is called.
void POPregisterReservedParameters(bool reserve);
void SOPregisterReservedParameters(bool reserve);
void COP2registerReservedParameters(bool reserve);
void CHOPregisterReservedParameters(bool reserve);
void SHOPregisterReservedParameters();

#endif
