#include "SIM_MetaObject.h"

int SIM_MetaObject::theNextId = 0;

SIM_MetaObject::SIM_MetaObject() : myOrder(-1), myId(theNextId++), myOnStack(false) {}

SIM_MetaObject::~SIM_MetaObject() {}
