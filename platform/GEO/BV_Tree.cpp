/*
 * Emits the virtual destructor that lets trees be deleted through BV_Tree.
 */
#include "BV_Tree.h"

BV_Tree::~BV_Tree() = default;
