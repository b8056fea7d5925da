#ifndef GDPinstallZelFunctions_h
#define GDPinstallZelFunctions_h

class ZEL_Context;

// Adds the geometry functions (the catalogue's "installed" op codes) to a
// context; registered as the function installer of the material and
// image3d contexts.
void GDPinstallZelFunctions(ZEL_Context *context);

#endif
