/*
 * Turns the service's date-time texts into second counts that can be compared, and formats moments
 * back into the day-first form. The parser splits the text with sscanf, chooses the field order
 * from the first number, checks the ranges and counts whole days through daysFromCivil.
 */
#include "service_dates.h"

#include <cstdio>
#include <ctime>

namespace zk::fake {
namespace {

long long daysFromCivil(int y, int m, int d)
{
    // Days since 0001-01-01 in the proleptic Gregorian calendar; only used to
    // order moments, so the epoch is arbitrary.
    y -= m <= 2 ? 1 : 0;
    // Counting the year from March puts any leap day at its end, and eras of 400 years hold 146097
    // days each. For 01/03/2000, y=2000, era=5, yoe=0 and doy=0, so the result is 5*146097 =
    // 730485.
    const long long era = y / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

} // namespace

std::optional<long long> parseServiceMoment(const std::string& text)
{
    int a = 0, b = 0, c = 0, hh = 0, mi = 0, ss = 0;
    char s1 = 0, s2 = 0;
    int n = std::sscanf(text.c_str(), "%d%c%d%c%d %d:%d:%d", &a, &s1, &b, &s2, &c, &hh, &mi, &ss);
    // Mixed separators such as "25/12-2023" fail the s1 != s2 check.
    if (n < 5 || s1 != s2 || (s1 != '/' && s1 != '-'))
        return std::nullopt;
    int year = 0, month = 0, day = 0;
    // A first number above 31 can only be a year, so "2023-12-25" reads year-first and
    // "25/12/2023" reads day-first.
    if (a > 31) { // ISO: YYYY-MM-DD
        year = a;
        month = b;
        day = c;
    } else {
        day = a;
        month = b;
        year = c;
    }
    if (n == 5) {
        hh = mi = ss = 0;
    } else if (n != 8) {
        // "YYYY-MM-DDTHH:MM:SS" stops at the "T"
        if (std::sscanf(text.c_str(), "%*d-%*d-%*dT%d:%d:%d", &hh, &mi, &ss) != 3)
            hh = mi = ss = 0;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || hh > 23 || mi > 59 || ss > 59)
        return std::nullopt;
    return daysFromCivil(year, month, day) * 86400LL + hh * 3600LL + mi * 60LL + ss;
}

std::string formatServiceMoment(Clock::time_point moment)
{
    std::time_t t = Clock::to_time_t(moment);
    std::tm tm{};
    // localtime_r uses the machine's time zone, so the text follows the local clock and not UTC.
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

} // namespace zk::fake
