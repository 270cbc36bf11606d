// The same host compiled as C++: the header's C linkage must hold there too.
#include "consumer.c"
