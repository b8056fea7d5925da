#ifndef RBD_INITIALIZE_H
#define RBD_INITIALIZE_H

// The rigid-body registration entry point: registers the seven rigid-body
// data types once per process.  Engines built afterwards have them.
extern "C" void initializeRBD();

#endif
