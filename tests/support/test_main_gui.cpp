// GoogleTest entry point for tests that need QtGui/QtWidgets. Without a
// display they run on the offscreen platform.
#include "core/base/traducoesqt.h"
#include "support/named_rows.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The screens under test speak the same language as in the program.
    zk::CarregarTraducoesQt(app);
    ::testing::InitGoogleTest(&argc, argv);
    if (!zk::test::everyRowIsNamed())
        return EXIT_FAILURE;
    return RUN_ALL_TESTS();
}
