/*
 * A host that checks the header's version macros and the run-time version
 * of the library it is linked with against the project's version, which
 * the build passes in as EXPECTED_VERSION and EXPECTED_VERSION_NUMBER.
 */
#include <stdio.h>
#include <string.h>

#include "br2nl.h"

#if BR2NL_VERSION_NUMBER != EXPECTED_VERSION_NUMBER
#error "BR2NL_VERSION_NUMBER differs from the project's version"
#endif

/* Never called; the shared library's yylex() refers to it. */
int yywrap(void) { return 1; }

static int check(const char *what, const char *version) {
    if (strcmp(version, EXPECTED_VERSION) == 0) return 0;
    fprintf(stderr, "FAIL: %s is \"%s\", the project's version is \"%s\"\n", what, version, EXPECTED_VERSION);
    return 1;
}

int main(void) {
    int failed = check("BR2NL_VERSION_STRING", BR2NL_VERSION_STRING) + check("br2nl_version()", br2nl_version());
    if (!failed) printf("br2nl %s\n", br2nl_version());
    return failed != 0;
}
