#ifndef ZEL_DataPool_h
#define ZEL_DataPool_h

// The runtime's pool of value storage; only its size setting is kept.
class ZEL_DataPool
{
public:
    static void setDataSize(int size);
    static int getDataSize();
};

#endif
