#include "filter/file_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace br2nl {
namespace {

int create_unique(char* name_template) { return mkostemp(name_template, O_CLOEXEC); }

}  // namespace

FileCalls file_calls = {create_unique, ::write, ::fsync, ::fchmod, ::link, ::rename};

}  // namespace br2nl
