#pragma once
// Date-time texts as the cloud service speaks them: records and the clock in
// "DD/MM/YYYY HH:MM:SS", query marks in "DD-MM-YYYY HH:MM:SS"; ISO text is read too.
#include <chrono>
#include <optional>
#include <string>

namespace zk::fake {

using Clock = std::chrono::system_clock;

// Seconds since 0001-01-01 of a date-time text in any of the three forms
// (time part optional); nothing when the text is not a date.
std::optional<long long> parseServiceMoment(const std::string& text);

// Local time of a moment as "DD/MM/YYYY HH:MM:SS".
std::string formatServiceMoment(Clock::time_point moment);

} // namespace zk::fake
