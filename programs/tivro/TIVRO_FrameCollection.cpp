/*
 * Joins the director's channel manager, or passes null without a director.
 */
#include "TIVRO_FrameCollection.h"

#include "OP_Director.h"

TIVRO_FrameCollection::TIVRO_FrameCollection()
    : CH_Collection(OPgetDirector() ? OPgetDirector()->getChannelManager() : nullptr)
{
    setExpressionLanguage(0);
}
