#pragma once
// synccheck's command line:
//   synccheck [--email E --password P] [--company ID] [--since "DD/MM/YYYY HH:MM:SS"] COMMAND [NAME...]
// Options may stand anywhere; the first other word is the command, the rest
// are names. --email and --password go together; --since must be a real
// moment in exactly that form.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace zk::synccheck {

struct Arguments
{
    QString email;
    QString password;
    QString company; // empty: the company open now
    std::optional<QDateTime> since;
    QString command;
    QStringList names;

    bool hasCredentials() const { return !email.isEmpty() || !password.isEmpty(); }
};

// The arguments (without the program name), or the reason they are unusable.
std::variant<Arguments, QString> parseArguments(const QStringList& words);

QString usage();

} // namespace zk::synccheck
