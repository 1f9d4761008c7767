/*
 * Gives where updates come from and how they are checked: the fixed package list, the store
 * address from the environment override or the built-in one, and the release key from the file the
 * environment names, with failures logged.
 */
#include "update/lojaatualizacao.h"

#include "core/base/errorsink.h"
#include "core/base/serviceaddress.h"

#include <QFile>

namespace zk::update {
namespace {

const char kEnderecoPadrao[] = "https://atualizacao.zelkoria.com.br";
// A setting with an empty default: the vendor gives the key to a release.
const char kChavePadrao[] = "";

} // namespace

const std::vector<PacoteAtualizacao>& pacotesAtualizacao()
{
    static const std::vector<PacoteAtualizacao> pacotes = {
        {QStringLiteral("Linux64/ZelkoriaImpressao.zip"), QStringLiteral("ZelkoriaImpressao"),
         QStringLiteral("ZelkoriaImpressao"), QStringLiteral("ZelkoriaImpressao_old")},
    };
    return pacotes;
}

QString enderecoLojaAtualizacao()
{
    QString endereco = qEnvironmentVariable("ZELKORIA_UPDATE_URL").trimmed();
    if (endereco.isEmpty())
        endereco = QString::fromLatin1(kEnderecoPadrao);
    // Every trailing slash goes, so store paths join after exactly one; "x//" becomes "x".
    while (endereco.endsWith(QLatin1Char('/')))
        endereco.chop(1);
    // Checked after trimming; a refused override falls back to the built-in address rather than
    // empty.
    if (!enderecoServicoAceito(endereco)) {
        RegistrarExcecao(QStringLiteral("ZELKORIA_UPDATE_URL ignored: only https, or http to this machine"),
                         QStringLiteral("Exception"), QStringLiteral("VerificaVersaoZelkoriaImpressao"));
        return QString::fromLatin1(kEnderecoPadrao);
    }
    return endereco;
}

QByteArray chavePublicaAtualizacao()
{
    const QString caminho = qEnvironmentVariable("ZELKORIA_UPDATE_KEY").trimmed();
    if (caminho.isEmpty())
        return QByteArray(kChavePadrao);
    QFile file(caminho);
    if (!file.open(QIODevice::ReadOnly)) {
        RegistrarExcecao(QStringLiteral("ZELKORIA_UPDATE_KEY: cannot read %1").arg(caminho),
                         QStringLiteral("EInOutError"), QStringLiteral("VerificaVersaoZelkoriaImpressao"));
        // An unreadable key file yields an empty key, never the built-in one.
        return {};
    }
    return file.readAll();
}

} // namespace zk::update
