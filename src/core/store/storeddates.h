#pragma once
// Date and time texts as the local store keeps and reads them. The
// formatting follows DateFmt; the reading here works on UTF-8 text without
// building QString or QDateTime, because a page of service records carries
// several dates per record.
//
// Stored: DATETIME columns hold exactly "YYYY-MM-DD HH:MM:SS", DATE columns
// "YYYY-MM-DD" and TIME columns "HH:MM:SS", so they sort and compare as text.
// Read: the regional form the service and the screens use (day/month/year
// with "/", time with ":"), the stored form and ISO 8601 ("T", fractions and a
// zone suffix, which is dropped: times are local).
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>
#include <string_view>

namespace zk {

struct DateTimeParts
{
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    bool hasDate = false;
    bool hasTime = false;
};

// Parses a regional, stored or ISO date/time text. A time alone gives day
// zero (30 December 1899) with that time. Nothing when the text is none of
// these forms or names an impossible date or time.
std::optional<DateTimeParts> parseDateTimeParts(std::string_view text);
std::optional<DateTimeParts> parseDateTimeParts(const QString& text);
std::optional<QDateTime> parseDateTimeText(const QString& text);

// The stored texts.
QString storedDateTimeText(const QDateTime& value);
QString storedDateText(const QDate& value);
QString storedTimeText(const QTime& value);
QString storedDateTimeText(const DateTimeParts& parts);
QString storedDateText(const DateTimeParts& parts);
QString storedTimeText(const DateTimeParts& parts);

// Day zero of the date scale: 30 December 1899, midnight.
QDateTime zeroDateTime();

// The regional display texts: "DD/MM/YYYY HH:MM:SS", "DD/MM/YYYY", "HH:MM:SS".
QString regionalDateTimeText(const QDateTime& value);
QString regionalDateText(const QDate& value);

} // namespace zk
