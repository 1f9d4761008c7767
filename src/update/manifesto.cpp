/*
 * Turns the version file's bytes into a LeituraManifesto: either manifesto is set or motivo says
 * why not, never both. The checks run in order, and the first failure returns at once; the hashes
 * are optional, and bad entries are only filtered out.
 */
#include "update/manifesto.h"

#include "core/base/device.h"
#include "core/base/json.h"

#include <QRegularExpression>

namespace zk::update {

LeituraManifesto lerManifesto(const QByteArray& bytes)
{
    LeituraManifesto leitura;
    // Without exceptions, invalid JSON parses to a discarded value, which then fails the object
    // test below.
    const Json doc = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!doc.is_object()) {
        leitura.motivo = QStringLiteral("the version file is not a JSON object");
        return leitura;
    }
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_string()) {
        leitura.motivo = QStringLiteral("the version file has no \"version\" text");
        return leitura;
    }
    const QString texto = QString::fromStdString(version->get<std::string>());
    const int numero = versaoParaInteiro(texto);
    if (numero < 0) {
        leitura.motivo = QStringLiteral("the version \"%1\" has no usable digits").arg(texto.left(40));
        return leitura;
    }
    Manifesto m;
    m.versao = numero;
    // A hash counts only as exactly 64 hex digits, stored lower-case; other entries are skipped,
    // not reported.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (const auto hashes = doc.find("sha256"); hashes != doc.end() && hashes->is_object()) {
        for (auto it = hashes->begin(); it != hashes->end(); ++it) {
            if (!it.value().is_string())
                continue;
            const QString value = QString::fromStdString(it.value().get<std::string>());
            if (hex.match(value).hasMatch())
                m.sha256[QString::fromStdString(it.key())] = value.toLower().toLatin1();
        }
    }
    leitura.manifesto = std::move(m);
    return leitura;
}

} // namespace zk::update
