/*
 * Runs one TRACK_Relay on the command line and exits with its result.
 */
#include "TRACK_Relay.h"

int
main(int argc, char *argv[])
{
    TRACK_Relay relay;
    return relay.run(argc, argv);
}
