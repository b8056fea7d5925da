/*
 * Keeps the virtual destructor's single definition out of the header.
 */
#include "BV_Callback.h"

BV_Callback::~BV_Callback() = default;
