/*
 * Checks that an id given as text is a plain whole number and turns it into qint64, throwing
 * std::invalid_argument that quotes at most 40 characters of the bad text.
 */
#include "core/session/idpk.h"

#include <QRegularExpression>
#include <stdexcept>

namespace zk {

bool ehIdpk(const QString& text)
{
    // At most 18 digits always stays inside qint64's range, so toLongLong below cannot overflow.
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]{1,18}$"));
    return pattern.match(text).hasMatch();
}

qint64 exigirIdpk(const QString& text, const char* what)
{
    if (!ehIdpk(text))
        throw std::invalid_argument(QStringLiteral("Identificador de %1 inválido: \"%2\".")
                                        .arg(QString::fromUtf8(what), text.left(40))
                                        .toStdString());
    return text.toLongLong();
}

} // namespace zk
