#include "app/partida.h"

#include "core/store/databaseerror.h"
#include "core/store/datamodule.h"

#include <QDir>
#include <QMessageBox>

namespace zk {

QString MensagemDiscoCheio(const QString& pasta)
{
    return QStringLiteral("Não foi possível abrir o Zelkória Impressão: o disco onde fica a pasta de dados "
                          "do programa está cheio.\n\nPasta: %1\n\nLibere espaço nesse disco e abra o "
                          "programa novamente.")
        .arg(QDir::toNativeSeparators(pasta));
}

int ExecutarPrograma(const std::function<std::unique_ptr<IProgramaMontado>()>& montar,
                     const AvisoPartida& avisar, const OpcoesBloco& opcoes)
{
    try {
        return ExecutarBlocoPrograma(montar, opcoes);
    } catch (const DatabaseError& e) {
        if (!e.isDiskFull())
            throw;
        // The single-instance lock went with the block: a start after the
        // user made room does not wait for this box to be closed.
        if (avisar)
            avisar(QStringLiteral("Erro"), MensagemDiscoCheio(TDm::PastaBanco()));
        return kSaidaDiscoCheio;
    }
}

AvisoPartida avisoPartidaPadrao()
{
    return [](const QString& titulo, const QString& texto) {
        QMessageBox box(QMessageBox::Critical, titulo, texto, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
}

} // namespace zk
