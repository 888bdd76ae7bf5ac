// The filter's messages about a file it could not convert.
#ifndef BR2NL_FILTER_MESSAGES_H
#define BR2NL_FILTER_MESSAGES_H

namespace br2nl {

// Says on standard error, in coreutils' form, what is wrong with the file
// `name`: "PROGRAM: NAME: REASON".
void report_file(const char* program, const char* name, const char* reason);

}  // namespace br2nl

#endif
