// printcheck: the automatic printing from the command line (see
// printcheck.h). Runs without a display.
#include "ferramentagrafica.h"
#include "printcheck.h"

int main(int argc, char** argv)
{
    return zk::synccheck::executarFerramentaGrafica(argc, argv, zk::printcheck::run);
}
