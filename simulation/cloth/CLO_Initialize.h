#ifndef CLO_INITIALIZE_H
#define CLO_INITIALIZE_H

// The cloth registration entry point: registers the cloth data types once
// per process.  Engines built afterwards have them.
extern "C" void initializeCLO();

#endif
