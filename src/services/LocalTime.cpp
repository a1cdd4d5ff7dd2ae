/*
 * Writes a moment as wall-clock text with its zone offset and reads such text back. Both
 * directions rely on one layout of 29 characters: the writer pads its fields, and the reader picks
 * them by position, so a change of layout must be made in both. Reading uses the offset in the
 * text and not the machine's zone.
 */
#include "services/LocalTime.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace vn {

namespace {

// Digits at [at, at + count) of `text` as a number, or -1.
int Digits(std::string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    // The cast matters: isdigit is undefined for a negative char. Signs and spaces fail here too.
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string FormatLocalTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Rounds toward the past, so the milliseconds stay within 0 to 999 before 1970 too: -1 ms
  // becomes second -1 and 999 ms.
  const auto ms = floor<milliseconds>(time);
  const auto secs = floor<seconds>(ms);
  const std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Minutes east of UTC. The sign is split off before dividing: -12600 s gives -210, then 210,
  // printed as "-03:30".
  const long offset = tm.tm_gmtoff / 60;
  const long absolute = offset < 0 ? -offset : offset;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>((ms - secs).count()), offset < 0 ? '-' : '+', absolute / 60,
                absolute % 60);
  return text;
}

std::optional<std::chrono::system_clock::time_point> ParseLocalTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS.mmm+HH:MM
  if (text.size() != 29) return std::nullopt;
  // Unchecked indexing, in range because the length was tested first.
  auto is = [&](size_t at, char c) { return text[at] == c; };
  if (!is(4, '-') || !is(7, '-') || !is(10, 'T') || !is(13, ':') || !is(16, ':') || !is(19, '.') ||
      !(is(23, '+') || is(23, '-')) || !is(26, ':'))
    return std::nullopt;
  const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  const int millis = Digits(text, 20, 3);
  const int offsetHours = Digits(text, 24, 2), offsetMinutes = Digits(text, 27, 2);
  // The lower bounds also catch the -1 that Digits returns for a field with a non-digit.
  if (year < 1970 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60 || millis < 0 || offsetHours < 0 ||
      offsetHours > 18 || offsetMinutes < 0 || offsetMinutes > 59)
    return std::nullopt;

  using namespace std::chrono;
  const year_month_day date{std::chrono::year(year),
                            std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  // Refuses days the month lacks, such as 30 February.
  if (!date.ok()) return std::nullopt;
  const int sign = is(23, '-') ? -1 : 1;
  const auto local =
      sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millis);
  const auto offset = sign * (hours(offsetHours) + minutes(offsetMinutes));
  // Local time is UTC plus the offset, so the offset comes off: 13:00:05.250+01:00 is 12:00:05.250
  // UTC.
  return time_point_cast<system_clock::duration>(local - offset);
}

}  // namespace vn
