#ifndef SIM_FIELDSAMPLE_H
#define SIM_FIELDSAMPLE_H

// Where a field's values sit in their cells: a set of half-voxel shifts,
// 1 = x, 2 = y, 4 = z.
enum SIM_FieldSample
{
    SIM_SAMPLE_CENTER = 0,
    SIM_SAMPLE_FACEX = 1,
    SIM_SAMPLE_FACEY = 2,
    SIM_SAMPLE_EDGEXY = 3,
    SIM_SAMPLE_FACEZ = 4,
    SIM_SAMPLE_EDGEXZ = 5,
    SIM_SAMPLE_EDGEYZ = 6,
    SIM_SAMPLE_CORNER = 7
};

#endif
