#ifndef OP_DIRECTOR_H
#define OP_DIRECTOR_H

// The root of the node tree (path "/") and owner of the channel manager.
// The director made last is the process's director until it is deleted;
// then there is none.

#include "CH_Manager.h"
#include "OP_Node.h"

class OP_Director : public OP_Node
{
public:
    OP_Director();
    ~OP_Director() override;

    CH_Manager *getChannelManager() { return &myChannelManager; }
    const CH_Manager *getChannelManager() const { return &myChannelManager; }

private:
    CH_Manager myChannelManager;
};

// The process's director, or null when there is none.
OP_Director *OPgetDirector();
// Makes dir the process's director (null: none).
void OPsetDirector(OP_Director *dir);

#endif
