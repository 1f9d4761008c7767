#pragma once
// Date and time texts. The regional settings are pinned to the target's
// (day/month/year with "/", time with ":") whatever the machine's locale.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace zk {

struct DateFmt
{
    // "DD-MM-YYYY HH:MM:SS": dates sent as query parameters to the service.
    static QString servico(const QDateTime& value);
    // "YYYY-MM-DD HH:MM:SS": stored and compared in SQL.
    static QString sql(const QDateTime& value);
    // "YYYY-MM-DD": whole days in SQL.
    static QString sqlDia(const QDate& value);
    // "DD/MM/YYYY HH:MM:SS": shown on screen and written into error records.
    static QString tela(const QDateTime& value);

    // The regional reading: day/month/year with "/" (two-digit years allowed),
    // optionally followed by a time "HH:MM[:SS[.zzz]]"; a time alone gives that
    // time on 30 December 1899. Nothing for any other form (an ISO text
    // included).
    static std::optional<QDateTime> parseRegional(const QString& text);

    // The lenient reading for stored values: "YYYY-MM-DD[ |T]HH:MM[:SS[.fff]]"
    // with an optional "Z" or offset (converted to local time), a date alone,
    // "DD-MM-YYYY HH:MM:SS" and the regional form.
    static std::optional<QDateTime> parseLenient(const QString& text);

    // 30 December 1899, midnight: the "zero" date of the stored values.
    static QDateTime zero();
};

} // namespace zk
