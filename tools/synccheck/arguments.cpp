/*
 * Turns synccheck's word list into Arguments, or into the reason it cannot be used. Every word
 * starting with "--" takes the next word as its value. All other words are collected in order.
 * After the loop, the first collected word becomes the command and the rest become names. Checking
 * stops at the first problem and returns its message, so later words are never examined.
 */
#include "arguments.h"

#include "core/session/idpk.h"

#include <QRegularExpression>

namespace zk::synccheck {
namespace {

std::optional<QDateTime> parseSince(const QString& text)
{
    // The pattern requires two-digit fields and one space. fromString then rejects moments that
    // fit the form but do not exist: "31/02/2024 10:00:00" passes the pattern but gives an invalid
    // QDateTime, so the result is nullopt.
    static const QRegularExpression form(QStringLiteral("^\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}:\\d{2}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

} // namespace

QString usage()
{
    return QStringLiteral("uso: synccheck [--email E --password P] [--company ID] "
                          "[--since \"DD/MM/AAAA HH:MM:SS\"] COMANDO [NOME...]");
}

std::variant<Arguments, QString> parseArguments(const QStringList& words)
{
    Arguments args;
    QStringList positional;
    for (int i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        if (!word.startsWith(QLatin1String("--"))) {
            positional << word;
            continue;
        }
        // The value check comes before the option name is known, so a trailing unknown option such
        // as "--foo" reports a missing value, not an unknown option.
        if (i + 1 >= words.size())
            return QStringLiteral("A opção %1 precisa de um valor.").arg(word);
        const QString value = words[++i];
        if (word == QLatin1String("--email")) {
            args.email = value;
        } else if (word == QLatin1String("--password")) {
            args.password = value;
        } else if (word == QLatin1String("--company")) {
            if (!ehIdpk(value))
                return QStringLiteral("Empresa inválida em --company: \"%1\".").arg(value);
            args.company = value;
        } else if (word == QLatin1String("--since")) {
            args.since = parseSince(value);
            if (!args.since)
                return QStringLiteral("Data inválida em --since: \"%1\" (use DD/MM/AAAA HH:MM:SS).")
                    .arg(value);
        } else {
            return QStringLiteral("Opção desconhecida: %1").arg(word);
        }
    }
    // Rejects exactly one of the two being given; giving neither is fine.
    if (args.email.isEmpty() != args.password.isEmpty())
        return QStringLiteral("--email e --password vão juntos.");
    if (positional.isEmpty())
        return QStringLiteral("Falta o comando.");
    // For example, "get --since X cidade produto" gives command "get" and names [cidade, produto].
    args.command = positional.takeFirst();
    args.names = positional;
    return args;
}

} // namespace zk::synccheck
