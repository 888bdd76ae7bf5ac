// The library's own version. It is compiled into libbr2nl, so a host that
// loads the shared library learns the version of the file it loaded, not
// of the header it was compiled against.
#include "br2nl.h"

const char* br2nl_version() { return BR2NL_VERSION_STRING; }
