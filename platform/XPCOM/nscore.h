/*
 * Gives the component layer its integer types, its result codes and the reference counting shared
 * by its classes. A result is a plain 32-bit number whose top bit marks failure, which is what
 * NS_FAILED and NS_SUCCEEDED test.
 */
#ifndef nscore_h
#define nscore_h

// Basic types, result codes and helpers of the component layer.

#include <cstdint>

// Must stay unsigned and 32 bits wide, as the codes below use the top bit. Being a plain typedef,
// it gets no type checking against other integers.
typedef uint32_t nsresult;
typedef int32_t PRInt32;
typedef uint32_t PRUint32;
typedef int64_t PRInt64;
typedef uint64_t PRUint64;
typedef bool PRBool;
#define PR_TRUE true
#define PR_FALSE false

#define NS_OK nsresult(0)
#define NS_ERROR_NOT_IMPLEMENTED nsresult(0x80004001)
#define NS_ERROR_NO_INTERFACE nsresult(0x80004002)
// Another name for the same value, so the two compare equal; NS_ERROR_NULL_POINTER below is
// likewise NS_ERROR_INVALID_POINTER.
#define NS_NOINTERFACE NS_ERROR_NO_INTERFACE
#define NS_ERROR_INVALID_POINTER nsresult(0x80004003)
#define NS_ERROR_NULL_POINTER NS_ERROR_INVALID_POINTER
#define NS_ERROR_FAILURE nsresult(0x80004005)
#define NS_ERROR_UNEXPECTED nsresult(0x8000FFFF)
#define NS_ERROR_OUT_OF_MEMORY nsresult(0x8007000E)
#define NS_ERROR_INVALID_ARG nsresult(0x80070057)
#define NS_ERROR_NO_AGGREGATION nsresult(0x80040110)
#define NS_ERROR_FACTORY_NOT_REGISTERED nsresult(0x80040154)
#define NS_ERROR_FACTORY_NOT_LOADED nsresult(0x800401F8)
#define NS_ERROR_NOT_AVAILABLE nsresult(0x80040111)
#define NS_BINDING_ABORTED nsresult(0x804B0002)
#define NS_ERROR_MALFORMED_URI nsresult(0x804B000A)
#define NS_ERROR_IN_PROGRESS nsresult(0x804B000F)
// These two progress codes have the top bit set, so NS_FAILED is true for them; compare them by
// value instead.
#define NS_NET_STATUS_READING nsresult(0x804B0008)
#define NS_NET_STATUS_WRITING nsresult(0x804B0009)
#define NS_BASE_STREAM_CLOSED nsresult(0x80470002)
#define NS_ERROR_FILE_NOT_FOUND nsresult(0x80520012)
#define NS_ERROR_FILE_ACCESS_DENIED nsresult(0x80520015)

// Looks at the top bit alone: 0x80040111 counts as failed, while 0 and any other value below
// 0x80000000 count as success.
#define NS_FAILED(rv) (((rv) & 0x80000000u) != 0)
#define NS_SUCCEEDED(rv) (((rv) & 0x80000000u) == 0)

// Reference counting for a class with a uint32_t mRefCnt: at zero the count
// is set to 1 and the object deletes itself.
#define NS_IMPL_INLINE_REFCOUNTING                                                           \
    PRUint32 AddRef() override { return ++mRefCnt; }                                         \
    PRUint32 Release() override                                                              \
    {                                                                                        \
        if (--mRefCnt == 0)                                                                  \
        {                                                                                    \
            mRefCnt = 1;                                                                     \
            delete this;                                                                     \
            return 0;                                                                        \
        }                                                                                    \
        return mRefCnt;                                                                      \
    }

#endif
