/*
 * Saves chosen objects by copying the engine's state, deleting the unwanted objects from the copy
 * and writing what remains, so the live state keeps all its objects. The file is closed only after
 * a whole save; otherwise the write is abandoned.
 */
#include "SIM_SaveCommand.h"

#include "FS_Writer.h"
#include "SIM_Engine.h"
#include "SIM_Object.h"
#include "SIM_SimulationState.h"

#include <ostream>

SIM_SaveCommand::SIM_SaveCommand(const char *filename, const UT_IntArray &objectids,
                                 const SIM_Engine *engine)
    : myFileName(UT_String::ALWAYS_DEEP, filename), myObjectIds(objectids), myEngine(engine)
{
}

SIM_SaveCommand::~SIM_SaveCommand() {}

bool
SIM_SaveCommand::save() const
{
    FS_Writer writer(myFileName.nonNullBuffer());
    std::ostream *os = writer.getStream();
    if (!os || os->fail() || os->bad())
        return false;
    bool ok;
    {
        SIM_SimulationState copy(myEngine);
        copy = myEngine->getSimulationObjects();
        // Runs from the back because each deletion moves later objects down one place. Listed ids
        // that the state lacks are ignored.
        for (int i = (int)copy.getObjects().entries() - 1; i >= 0; --i)
            if (myObjectIds.find(copy.getObjects()((unsigned)i)->getObjectId()) < 0)
                copy.deleteObject(i);
        ok = copy.save(*os);
    }
    // A full disk shows only once the last buffered bytes are written; a
    // state that did not save whole replaces nothing.
    if (!ok)
    {
        writer.abandon();
        return false;
    }
    return writer.close();
}
