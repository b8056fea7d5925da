/*
 * Gives data classes their run-time type names, casts and factory functions through pairs of
 * macros, one for the class body and one for its source file. A cast goes by name: each class
 * compares the name with its own and passes other names on to its base. The factory pair builds on
 * the class-type pair and adds what an engine needs to make and delete items.
 */
#ifndef SIM_DATAUTILS_H
#define SIM_DATAUTILS_H

// The registration members every data type declares: the factory
// callbacks, the factory maker, the type cast and the type name.

#include "SIM_Data.h"
#include "SIM_DataFactory.h"
#include "SIM_DataFactoryCreator.h"

// Ends in a private section, so members declared after it are private until the next access label.
#define SIM_DECLARE_DATATYPE(CLASS)                                                     \
public:                                                                                 \
    static SIM_Data *constructor(const SIM_DataFactory *factory);                       \
    static void destructor(SIM_Data *data);                                             \
    static void createDataFactory(SIM_Engine *engine);                                  \
                                                                                        \
protected:                                                                              \
    void *getCastToType(const UT_String &datatype) const override;                      \
    const UT_String &getDataTypeSubclass() const override;                              \
                                                                                        \
private:

// The generated functions are members, so they reach protected constructors and destructors.
// Deleting goes through getPointerToType with the class's own name: that yields the address of the
// CLASS object as a void pointer, so the cast back is exact even when CLASS has several bases.
// BASE has to be the class's real data base, or casts to the types in between fail. DESCRIPTION is
// evaluated when createDataFactory runs, not at start-up.
#define SIM_IMPLEMENT_DATATYPE(CLASS, BASE, LABEL, DESCRIPTION)                         \
    SIM_Data *CLASS::constructor(const SIM_DataFactory *factory)                        \
    {                                                                                   \
        return new CLASS(factory);                                                      \
    }                                                                                   \
    void CLASS::destructor(SIM_Data *data)                                              \
    {                                                                                   \
        if (!data)                                                                      \
            return;                                                                     \
        delete static_cast<CLASS *>(data->getPointerToType(#CLASS));                    \
    }                                                                                   \
    void CLASS::createDataFactory(SIM_Engine *engine)                                   \
    {                                                                                   \
        SIM_DataFactoryCreator::addDataFactory(                                         \
            engine, new SIM_DataFactory(#CLASS, LABEL, CLASS::constructor,              \
                                        CLASS::destructor, DESCRIPTION, engine));       \
    }                                                                                   \
    SIM_IMPLEMENT_CLASSTYPE(CLASS, BASE)

// The type cast and the type name alone, for base classes that have no
// factory of their own.
#define SIM_DECLARE_CLASSTYPE(CLASS)                                                    \
protected:                                                                              \
    void *getCastToType(const UT_String &datatype) const override;                      \
    const UT_String &getDataTypeSubclass() const override;                              \
                                                                                        \
private:

// The result is a bare address of the named class, so callers must cast it back to exactly that
// class. Asked for "SIM_Data", SIM_EmptyData finds no match with its own name and leaves the
// answer to its base. The type name is a function static, which keeps the returned reference valid
// between calls.
#define SIM_IMPLEMENT_CLASSTYPE(CLASS, BASE)                                            \
    void *CLASS::getCastToType(const UT_String &datatype) const                         \
    {                                                                                   \
        if (datatype == #CLASS)                                                         \
            return const_cast<CLASS *>(this);                                           \
        return BASE::getCastToType(datatype);                                           \
    }                                                                                   \
    const UT_String &CLASS::getDataTypeSubclass() const                                 \
    {                                                                                   \
        static const UT_String theType(UT_String::ALWAYS_DEEP, #CLASS);                 \
        return theType;                                                                 \
    }

#endif
