/*
 * Hands the command line to a PORT_Client and exits with the status it returns.
 */
#include "PORT_Client.h"

int
main(int argc, char *argv[])
{
    PORT_Client client;
    return client.run(argc, argv);
}
