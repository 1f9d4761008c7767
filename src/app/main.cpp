// The program's entry point: the program block with the program's objects
// (app/programa.h), passwords and tokens in the system's keychain; a start on
// a full disk is told in a box (app/partida.h).
#include "app/partida.h"
#include "app/programa.h"
#include "core/session/secretstore.h"
#include "platform/keychainsecretstore.h"
#include "shell/aplicacao.h"

#include <memory>

int main(int argc, char** argv)
{
    zk::TAplicacao app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ZelkoriaImpressao"));
    return zk::ExecutarPrograma([] { return std::make_unique<zk::Programa>(zk::createSystemSecretStore()); },
                                zk::avisoPartidaPadrao());
}
