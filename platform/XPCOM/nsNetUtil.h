#ifndef nsNetUtil_h
#define nsNetUtil_h

#include "nsCString.h"
#include "nscore.h"

// Splits "type/subtype; charset=x" into the type (lower case) and the
// charset (empty when none is given).
nsresult NS_ParseContentType(const nsACString &raw, nsCString &type, nsCString &charset);

#endif
