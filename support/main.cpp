// The filter's process entry.
#include "filter/filter.h"

int main(int argc, char** argv) { return br2nl::run_filter(argc, argv); }
