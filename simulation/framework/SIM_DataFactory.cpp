#include "SIM_DataFactory.h"

#include "SIM_Data.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_Engine.h"

SIM_DataFactory::SIM_DataFactory(const char *datatype, const char *description,
                                 SIM_DataNewFunc newfunc, SIM_DataDeleteFunc deletefunc,
                                 const SIM_DopDescription *dopdescription,
                                 const SIM_Engine *engine)
    : myDataType(UT_String::ALWAYS_DEEP, datatype),
      myDescription(UT_String::ALWAYS_DEEP, description), myNewFunc(newfunc),
      myDeleteFunc(deletefunc), myDopDescription(dopdescription), myEngine(engine),
      mySource(nullptr)
{
}

SIM_DataFactory::~SIM_DataFactory() {}

const char *
SIM_DataFactory::getSource() const
{
    return mySource ? mySource->getSource() : "";
}

SIM_Data *
SIM_DataFactory::makeData(const UT_Guid *id) const
{
    if (!myNewFunc)
        return nullptr;
    SIM_Data *data = myNewFunc(this);
    if (!data)
        return nullptr;
    // A given id comes from a state load, which fetched its place ahead.
    if (!id)
        myEngine->prefetchDataWithId(data->getUniqueId(), false);
    // A new item is told of its modification once, after its defaults
    // are set, rather than for each of them.
    data->myHookGuard = true;
    data->initialize(SIM_SUBDATA_CLEAR_AND_SHARE);
    data->myHookGuard = false;
    data->handleModification(-1);
    if (id)
        data->setUniqueId(*id);
    myEngine->registerNewData(data);
    return data;
}

SIM_Data *
SIM_DataFactory::newData() const
{
    return makeData(nullptr);
}

SIM_Data *
SIM_DataFactory::newData(const UT_Guid &id) const
{
    return makeData(&id);
}

void
SIM_DataFactory::deleteData(SIM_Data *data) const
{
    if (!myDeleteFunc || !data)
        return;
    myEngine->unregisterDeletedData(data);
    myDeleteFunc(data);
}
