/*
 * Defines the defaulted constructor and destructor out of line; neither adds behaviour to the base
 * class.
 */
#include "UT_TaintCPIO.h"

UT_TaintCPIO::UT_TaintCPIO() = default;

UT_TaintCPIO::~UT_TaintCPIO() = default;
