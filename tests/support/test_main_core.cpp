// GoogleTest entry point for logic tests: a QCoreApplication and no display.
#include "support/named_rows.h"

#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!zk::test::everyRowIsNamed())
        return EXIT_FAILURE;
    return RUN_ALL_TESTS();
}
