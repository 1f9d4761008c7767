// labelcheck: the label wizard's lookup and printing from the command line
// (see labelcheck.h). Runs without a display.
#include "ferramentagrafica.h"
#include "labelcheck.h"

int main(int argc, char** argv)
{
    return zk::synccheck::executarFerramentaGrafica(argc, argv, zk::labelcheck::run);
}
