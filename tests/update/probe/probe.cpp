// A stand-in for the program in the swap tests: prints the version it was
// built as.
#include <cstdio>

int main()
{
    std::puts(ZK_PROBE_VERSION);
    return 0;
}
