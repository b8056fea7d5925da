/*
 * Describes one primitive group, by entity numbers when read and by entity pointers when written.
 */
#ifndef IGES_ENTITYGROUP_H
#define IGES_ENTITYGROUP_H

#include "IGES_Entity.h"

class GB_Group;

// Associativity instance (type 402): a primitive group of the geometry.
class IGES_EntityGroup : public IGES_Entity
{
public:
    explicit IGES_EntityGroup(IGES_File *file);
    int readParameters(IGES_InText &in) override;
    int buildGeometry(GU_Detail *gdp) override;
    void writeParameters() override;

    static GB_Group *makeUniqueGroup(GU_Detail *gdp, const char *name);
    void addMember(const IGES_Entity *e) { myMemberEntities.push_back(e); }
    int getNumMembers() const { return int(myMemberEntities.size()); }

private:
    int myN = 0;
    // Entity numbers from the record, used only for building.
    std::vector<int> myMembers;
    // Used only for writing and not owned; the entities must still exist when writeParameters()
    // asks for their numbers.
    std::vector<const IGES_Entity *> myMemberEntities;
    bool myBuilt = false;
};

#endif
