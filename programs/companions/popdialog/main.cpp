// popdialog: the progress dialog a host starts for a long operation.  The
// interface framework supplies the entry point; this is the application
// object it runs (see Popdialog.h).

#include "Popdialog.h"

Popdialog thePopdialog;
