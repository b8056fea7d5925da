// zcc: the shading-language compiler.
#include "ZCC_Driver.h"

int
main(int argc, char **argv)
{
    return zccMain(argc, argv);
}
