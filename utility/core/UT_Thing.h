#ifndef UT_THING_H
#define UT_THING_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One machine word, read either as an integer or as a pointer. Tables store
// and return it unchanged; they never own what a pointer value points to.
class UT_Thing
{
public:
    UT_Thing() : myWord(0) {}
    UT_Thing(std::nullptr_t) : myWord(0) {}

    template <typename T,
              typename std::enable_if<std::is_integral<T>::value, int>::type = 0>
    UT_Thing(T value) : myWord(static_cast<intptr_t>(value)) {}

    template <typename T>
    UT_Thing(T *ptr) : myWord(reinterpret_cast<intptr_t>(ptr)) {}

    int asInt() const { return static_cast<int>(myWord); }

    template <typename T = void>
    T *asPointer() const { return reinterpret_cast<T *>(myWord); }

    // The whole word, for printing and hashing.
    intptr_t asWord() const { return myWord; }

    bool operator==(const UT_Thing &other) const { return myWord == other.myWord; }
    bool operator!=(const UT_Thing &other) const { return myWord != other.myWord; }

private:
    intptr_t myWord;
};

static_assert(sizeof(UT_Thing) == sizeof(void *), "UT_Thing must be one machine word");

#endif
