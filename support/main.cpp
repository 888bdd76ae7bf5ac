// The filter's process entry.
#include "filter.h"

int main() { return br2nl::run_filter(); }
