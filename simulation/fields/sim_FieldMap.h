#ifndef SIM_FIELDMAP_H
#define SIM_FIELDMAP_H

#include "SIM_RawField.h"
#include "UT_Interrupt.h"

// Job body that sets every voxel of the job's share of field's tiles to
// op(voxel); a constant tile stays constant and gets op of its value.
// Polls the interrupt once per tile.
template <typename Op>
void
sim_mapPartial(SIM_RawField &field, const UT_JobInfo &info, const Op &op)
{
    UT_VoxelArrayIteratorF vit;
    field.getPartialRange(vit, info);
    vit.setCompressOnExit(true);
    while (!vit.atEnd())
    {
        if (vit.isStartOfTile())
        {
            if (UTgetInterrupt()->opInterrupt())
                break;
            if (vit.isTileConstant())
            {
                UT_VoxelTile<float> *tile = vit.getTile();
                tile->makeConstant(op((*tile)(0, 0, 0)));
                vit.advanceTile();
                continue;
            }
        }
        vit.setValue(op(vit.getValue()));
        vit.advance();
    }
}

#endif
