/*
 * Emits the iterator's virtual destructor here, with nothing extra to release.
 */
#include "BV_LeafIterator.h"

BV_LeafIterator::~BV_LeafIterator() = default;
