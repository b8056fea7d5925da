#ifndef CLO_STATE_H
#define CLO_STATE_H

// Per-object cloth solver state: the adaptive substep counters and the
// failed mark (options), and per point the acceleration and the contact
// state the last substep ended with.

#include "CLO_Vector.h"
#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "UT_IntArray.h"

class UT_IStream;

class CLO_State : public SIM_Data, public SIM_OptionsUser
{
public:
    // Keeps the values when the count is unchanged, else n zero
    // accelerations and n states -1.
    void setNumPoints(int n);

    // Per point: the acceleration the last substep ended with (m/s^2).
    CLO_Vector &getAccelerations() { return myAccelerations; }
    const CLO_Vector &getAccelerations() const { return myAccelerations; }
    // Per point: the contact state the last substep ended with (0 free, 1 sliding, 3 colliding;
    // -1 unknown).
    UT_IntArray &getCollisionStates() { return myCollisionStates; }
    const UT_IntArray &getCollisionStates() const { return myCollisionStates; }

protected:
    // Made by the data factory only.
    explicit CLO_State(const SIM_DataFactory *factory);
    ~CLO_State() override;

    // SIM_Data's reset (1 substep, not failed, every counter 0) and copy.
    void initializeSubclass() override;
    void makeEqualSubclass(const SIM_Data *source) override;
    // The per-point values travel with the options, so a loaded state
    // continues exactly.
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;
    int64 getMemorySizeSubclass() const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(CLO_State)

    // The per-point accelerations (m/s^2) and contact states behind the accessors above.
    CLO_Vector myAccelerations;
    UT_IntArray myCollisionStates;
};

#endif
