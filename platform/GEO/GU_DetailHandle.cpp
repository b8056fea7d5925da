/*
 * Forwards locks, preserve requests and reference counts to a record shared by the handles copied
 * from one another; a null handle answers with null, false or zero.
 */
#include "GU_DetailHandle.h"

#include "gu_DetailHandleRef.h"

GU_DetailHandle::GU_DetailHandle(const GU_DetailHandle &src) : myRef(src.myRef)
{
    if (myRef)
        myRef->ref();
}

GU_DetailHandle &
GU_DetailHandle::operator=(const GU_DetailHandle &src)
{
    if (src.myRef)
        src.myRef->ref();
    clear();
    myRef = src.myRef;
    return *this;
}

void
GU_DetailHandle::allocateAndSet(GU_Detail *gdp, bool own)
{
    clear();
    // Each call makes a new record, so handles share a count and locks only when copied, not when
    // set separately to the same detail.
    if (gdp)
        myRef = new gu_DetailHandleRef(gdp, own);
}

void
GU_DetailHandle::clear()
{
    // A true result from unref makes this handle the one that deletes the record.
    if (myRef && myRef->unref())
        delete myRef;
    myRef = nullptr;
}

bool
GU_DetailHandle::isNull() const
{
    return !myRef || !myRef->getGdp();
}

const GU_Detail *
GU_DetailHandle::readLock() const
{
    // Tested before locking, so a null result means no lock was taken.
    if (isNull())
        return nullptr;
    myRef->readLock();
    return myRef->getGdp();
}

GU_Detail *
GU_DetailHandle::writeLock() const
{
    if (isNull())
        return nullptr;
    myRef->writeLock();
    return myRef->getGdp();
}

void
GU_DetailHandle::unlock(const GU_Detail *gdp) const
{
    // A pointer other than the record's detail leaves its lock untouched.
    if (myRef && gdp == myRef->getGdp())
        myRef->unlock();
}

bool
GU_DetailHandle::isLocked() const
{
    return myRef && myRef->isLocked();
}

const GU_Detail *
GU_DetailHandle::peekDetail() const
{
    return myRef ? myRef->getGdp() : nullptr;
}

void
GU_DetailHandle::addPreserveRequest() const
{
    if (myRef)
        myRef->addPreserveRequest();
}

void
GU_DetailHandle::removePreserveRequest() const
{
    if (myRef)
        myRef->removePreserveRequest();
}

int
GU_DetailHandle::getPreserveRequest() const
{
    return myRef ? myRef->getPreserveRequest() : 0;
}

int
GU_DetailHandle::getRefCount() const
{
    return myRef ? myRef->getRefCount() : 0;
}
