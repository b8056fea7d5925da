#ifndef SIM_PROPERTY_H
#define SIM_PROPERTY_H

// A physical property asked of a solver or of physical parameters.
enum SIM_Property : int
{
    SIM_PROPERTY_FRICTION = 0,
    SIM_PROPERTY_DYNAMICFRICTION = 1,
    SIM_PROPERTY_BOUNCE = 2,
    SIM_PROPERTY_TEMPERATURE = 3
};

#endif
