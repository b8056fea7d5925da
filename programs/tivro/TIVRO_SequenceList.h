#ifndef TIVRO_SEQUENCELIST_H
#define TIVRO_SEQUENCELIST_H

// What a row of the sequence list needs of the list it sits in.

class TIVRO_SequenceList
{
public:
    virtual ~TIVRO_SequenceList() = default;
    // A row changed the sequences: the rows are built again once the event
    // that asked is over.
    virtual void scheduleRebuild() = 0;
};

#endif
