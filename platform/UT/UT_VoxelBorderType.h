#ifndef UT_VOXELBORDERTYPE_H
#define UT_VOXELBORDERTYPE_H

// What a voxel array reports for reads outside its grid.
enum UT_VoxelBorderType
{
    UT_VOXELBORDER_CONSTANT = 0, // the border value
    UT_VOXELBORDER_REPEAT = 1,   // the grid repeats (indices wrap)
    UT_VOXELBORDER_STREAK = 2    // the nearest voxel on the grid
};

#endif
