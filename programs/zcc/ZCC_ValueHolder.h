#ifndef ZCC_ValueHolder_h
#define ZCC_ValueHolder_h

#include <string>

// One owned value by type: doubles for numbers, vectors and matrices
// (ints held as doubles), a C string for strings; empty when null.
struct ZCC_ValueHolder
{
    void *value = nullptr;

    ZCC_ValueHolder() = default;
    ~ZCC_ValueHolder() { freeValue(); }
    ZCC_ValueHolder(const ZCC_ValueHolder &) = delete;
    ZCC_ValueHolder &operator=(const ZCC_ValueHolder &) = delete;

    bool isEmpty() const { return value == nullptr; }
    void setInt(int v);
    void setDouble(double v);
    void setDoubles(const double *v, int n);
    void setString(const char *s);
    void freeValue();
    // Moves the value into dest (emptied first); this holder is empty after.
    void moveTo(ZCC_ValueHolder &dest);
    const double *doubles() const { return (const double *)value; }
    const char *string() const { return (const char *)value; }
};

// Copies src into dest by type (dest freed first); other types leave it empty.
void copyValueHolder(ZCC_ValueHolder &dest, const ZCC_ValueHolder &src, int type);
// "{1 2 3}" style and plain forms; "(null)" for an empty holder.
std::string formatValueBraced(const ZCC_ValueHolder &v, int type);
std::string formatValuePlain(const ZCC_ValueHolder &v, int type);
// Equal values of one type (NaN never equal; bsdf and label never).
bool valuesEqual(const ZCC_ValueHolder &a, const ZCC_ValueHolder &b, int type);

#endif
