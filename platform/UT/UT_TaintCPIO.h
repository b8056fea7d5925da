#ifndef UT_TAINTCPIO_H
#define UT_TAINTCPIO_H

// The archive of simulation packets and files: the entry layout and the
// checks of UT_CPIO, which treat every header read as untrusted.

#include "UT_CPIO.h"

class UT_TaintCPIO : public UT_CPIO
{
public:
    UT_TaintCPIO();
    ~UT_TaintCPIO() override;
};

#endif
