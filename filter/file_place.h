// Where -i finds a file: the directory that holds it, opened once, and the
// file's name in it. Every later step names the file relative to that
// directory, so that no one can redirect it by swapping a directory on the
// path, or a symbolic link, between two steps.
#ifndef BR2NL_FILTER_FILE_PLACE_H
#define BR2NL_FILTER_FILE_PLACE_H

#include <limits.h>
#include <sys/stat.h>

namespace br2nl {

struct FilePlace {
    int dir;                  // the file's directory (O_PATH), or -1
    char name[NAME_MAX + 1];  // the file's name in `dir`: one component, no link
    struct stat status;       // what `name` was when looked at, not followed
    char* shown;              // the file's path through the links followed, from malloc();
                              // null: no link followed
};

// Opens the directory of `path` and looks at the file's name in it. A
// symbolic link is followed to the file it leads to, as realpath(3) would,
// so that the file is converted in its own directory. The path is opened
// in pieces shorter than PATH_MAX, so that a longer path works. Returns
// 0, or the errno of the step that failed; `place` must then still be
// released.
int find_file(const char* path, FilePlace* place);

void release(FilePlace* place);

}  // namespace br2nl

#endif
