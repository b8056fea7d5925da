#ifndef SIM_INITIALIZE_H
#define SIM_INITIALIZE_H

// The library's registration entry point: registers every core data type
// once per process.  Engines built afterwards have their factories.
extern "C" void initializeSIM();

#endif
