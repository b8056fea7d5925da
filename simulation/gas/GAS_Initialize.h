#ifndef GAS_INITIALIZE_H
#define GAS_INITIALIZE_H

// The gas registration entry point: registers the gas data types once per
// process.  Engines built afterwards have them.
extern "C" void initializeGAS();

#endif
