/*
 * Puts a typed face on an untyped pointer array, so that one raw implementation serves each
 * pointer type. Members forward to myArray, turning pointers into void * on the way in and back
 * into T on the way out. Comparators and apply functions cannot be passed as they are: they travel
 * as generic function pointers next to a static adapter, which restores their type before the
 * call. Element access skips the forwarding and views the raw slots directly as T.
 */
#ifndef UT_PTRARRAY_H
#define UT_PTRARRAY_H

#include "UT_PtrArrayRaw.h"
#include <type_traits>

// Typed form of UTcomparePointers, for comparators over T slots.
template <typename T>
inline int
UTcomparePointers(T const *a, T const *b)
{
    // The casts select the untyped overload; with the typed arguments this template would match
    // best and call itself.
    return UTcomparePointers(static_cast<const void *>(a),
                             static_cast<const void *>(b));
}

// Typed pointer array over UT_PtrArrayRaw; T is a pointer type.  Destruction
// frees the storage only, never what the pointers point to.
template <typename T>
class UT_PtrArray
{
    // A function pointer type passes this test, but toRaw() does not compile for it, since
    // static_cast does not turn it into void *.
    static_assert(std::is_pointer<T>::value, "UT_PtrArray holds pointers");

public:
    // Comparators receive the addresses of two slots, not the pointers in them, so they
    // dereference once to reach a T.
    typedef int (*Comparator)(T const *, T const *);
    typedef int (*ApplyFunc)(T element, void *data);

    explicit UT_PtrArray(unsigned capacity = 0, unsigned entries = 0)
        : myArray(capacity, entries) {}
    // Copies the pointers, so both arrays then refer to the same objects. Declaring this also
    // suppresses the implicit move operations, and moving an array falls back to copying.
    UT_PtrArray(const UT_PtrArray &src) : myArray(src.myArray) {}
    virtual ~UT_PtrArray() {}

    void swap(UT_PtrArray &other) { myArray.swap(other.myArray); }

    unsigned append(T p) { return myArray.append(toRaw(p)); }
    unsigned append(T p, int unique) { return myArray.append(toRaw(p), unique); }
    unsigned insert(unsigned index) { return myArray.insert(index); }
    unsigned insert(T p, unsigned index) { return myArray.insert(toRaw(p), index); }
    unsigned insertAt(T p, unsigned index) { return myArray.insertAt(toRaw(p), index); }
    unsigned multipleInsert(unsigned index, unsigned count)
    { return myArray.multipleInsert(index, count); }
    void concat(const UT_PtrArray &other) { myArray.concat(other.myArray); }

    unsigned removeAt(unsigned index) { return myArray.removeAt(index); }
    int remove(T p) { return myArray.remove(toRaw(p)); }

    int find(T p, unsigned start = 0) const { return myArray.find(toRaw(p), start); }
    // The wrapper that toRaw(compare) makes is a temporary. It lives until the forwarded call
    // returns, which is as long as the callbacks need it; the same holds for the other members
    // that take a comparator.
    int find(T p, Comparator compare) const
    { return myArray.find(toRaw(p), toRaw(compare)); }

    void sort(Comparator compare) { myArray.sort(toRaw(compare)); }

    void resize(unsigned capacity, int flag = 1) { myArray.resize(capacity, flag); }

    UT_PtrArray &operator=(const UT_PtrArray &src)
    {
        myArray = src.myArray;
        return *this;
    }
    void assignSubset(const UT_PtrArray &src) { myArray.assignSubset(src.myArray); }
    bool operator==(const UT_PtrArray &other) const { return myArray == other.myArray; }
    bool isEqual(const UT_PtrArray &other, Comparator compare) const
    { return myArray.isEqual(other.myArray, toRaw(compare)); }

    // fn travels as a generic function pointer and data passes through untouched; callApply() puts
    // the types back for each element.
    unsigned apply(ApplyFunc fn, void *data)
    { return myArray.apply(&callApply, reinterpret_cast<void (*)()>(fn), data); }

    void heapPush(T p, Comparator compare) { myArray.heapPush(toRaw(p), toRaw(compare)); }
    T heapPop(Comparator compare) { return fromRaw(myArray.heapPop(toRaw(compare))); }
    void heapify(unsigned i, Comparator compare) { myArray.heapify(i, toRaw(compare)); }

    int shift(unsigned src, unsigned dst, unsigned count)
    { return myArray.shift(src, dst, count); }
    void cycle(int k) { myArray.cycle(k); }
    void reverse() { myArray.reverse(); }
    void move(int src, int dst, int count) { myArray.move(src, dst, count); }

    unsigned sortedInsert(T p, Comparator compare)
    { return myArray.sortedInsert(toRaw(p), toRaw(compare)); }
    unsigned uniqueSortedInsert(T p, Comparator compare)
    { return myArray.uniqueSortedInsert(toRaw(p), toRaw(compare)); }
    unsigned uniqueSortedInsert(T p) { return myArray.uniqueSortedInsert(toRaw(p)); }

    void sortedUnion(const UT_PtrArray &other, Comparator compare)
    { myArray.sortedUnion(other.myArray, toRaw(compare)); }
    // result is another array of the same class, so its private myArray can be handed straight to
    // the raw operation.
    void sortedUnion(const UT_PtrArray &other, UT_PtrArray &result,
                     Comparator compare) const
    { myArray.sortedUnion(other.myArray, result.myArray, toRaw(compare)); }
    void sortedIntersection(const UT_PtrArray &other, Comparator compare)
    { myArray.sortedIntersection(other.myArray, toRaw(compare)); }
    void sortedIntersection(const UT_PtrArray &other, UT_PtrArray &result,
                            Comparator compare) const
    { myArray.sortedIntersection(other.myArray, result.myArray, toRaw(compare)); }
    bool hasSortedSubset(const UT_PtrArray &other, Comparator compare) const
    { return myArray.hasSortedSubset(other.myArray, toRaw(compare)); }

    void removeZeros() { myArray.removeZeros(); }
    void collapse() { myArray.collapse(); }
    int findString(const char *text) const { return myArray.findString(text); }

    unsigned entries() const { return myArray.entries(); }
    void entries(unsigned n) { myArray.entries(n); }
    unsigned capacity() const { return myArray.capacity(); }

    // Indexes the storage with no range check, so i must be below entries(). The non-const forms
    // return the slot itself, which lets callers replace the pointer.
    T &operator()(unsigned i) { return data()[i]; }
    T operator()(unsigned i) const { return data()[i]; }
    T &operator[](unsigned i) { return data()[i]; }
    T operator[](unsigned i) const { return data()[i]; }
    // Needs at least one entry: with none, entries() - 1 wraps round to the largest unsigned
    // value.
    T &last() { return data()[entries() - 1]; }
    T last() const { return data()[entries() - 1]; }

    T *array() { return data(); }
    // The slots are const here, but the objects they point to are not.
    T const *array() const { return data(); }

    // Pointers stored through the raw array must really be of type T, because reading them back
    // casts without a check.
    UT_PtrArrayRaw &getRawArray() { return myArray; }
    const UT_PtrArrayRaw &getRawArray() const { return myArray; }

private:
    // Goes through const volatile void * so that pointers to const or volatile objects convert
    // too; const_cast then drops the qualifiers that the raw array cannot hold. fromRaw() restores
    // them with T.
    static void *toRaw(T p)
    { return const_cast<void *>(static_cast<const volatile void *>(p)); }
    static T fromRaw(void *p) { return static_cast<T>(p); }
    // The raw array calls the typed functions back through these, which
    // convert them to their own types first.
    static int callCompare(const void *a, const void *b, void *self)
    {
        // self is the wrapper built by toRaw(), and its myFn holds the caller's comparator.
        // Casting back to the exact original type is required, since calling through a different
        // function type is undefined.
        const Comparator c = reinterpret_cast<Comparator>(
            static_cast<const UT_PtrArrayRaw::Compare *>(self)->myFn);
        return c(static_cast<T const *>(a), static_cast<T const *>(b));
    }
    // Pairs the adapter with the real comparator. Both must come from the same T, or the cast in
    // callCompare() would restore the wrong type.
    static UT_PtrArrayRaw::Compare toRaw(Comparator c)
    { return UT_PtrArrayRaw::Compare(&callCompare, reinterpret_cast<void (*)()>(c)); }
    static int callApply(void (*fn)(), void *element, void *data)
    { return reinterpret_cast<ApplyFunc>(fn)(fromRaw(element), data); }

    // Views the void * slots as T slots, which relies on both pointer types having the same size
    // and representation.
    T *data() { return static_cast<T *>(static_cast<void *>(myArray.array())); }
    T const *data() const
    { return static_cast<T const *>(static_cast<const void *>(myArray.array())); }

    UT_PtrArrayRaw myArray;
};

#endif
