#ifndef SIM_QUERY_H
#define SIM_QUERY_H

// A read-only record-and-field view of one data item, made by the item on
// first request and owned by it.

class SIM_Data;

class SIM_Query
{
public:
    explicit SIM_Query(const SIM_Data *owner);
    virtual ~SIM_Query();

    SIM_Query(const SIM_Query &) = delete;
    SIM_Query &operator=(const SIM_Query &) = delete;

    const SIM_Data *getOwner() const { return myOwner; }
    // Whether the owner drops this query when it is modified.
    bool deleteIfDataModified() const { return deleteIfDataModifiedSubclass(); }

protected:
    virtual bool deleteIfDataModifiedSubclass() const;

private:
    const SIM_Data *myOwner;
};

#endif
