#ifndef WIRE_INITIALIZE_H
#define WIRE_INITIALIZE_H

// The wire registration entry point: registers the wire data types once per
// process.  Engines built afterwards have them.
extern "C" void initializeWIRE();

#endif
