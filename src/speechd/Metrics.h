#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace vn::speechd {

// What the server has done since it started, shown at GET /metrics in the Prometheus text
// format.
class Metrics {
 public:
  // What is true right now, read when the figures are shown.
  struct Gauges {
    std::size_t workers = 0, busy = 0, waiting = 0, operations = 0, connections = 0;
    bool ready = false;
  };

  void CountRequest(const std::string& endpoint, int status);
  void CountRefusedConnection();
  void CountTimedOut();
  void ObserveDecode(double decodeSeconds, double audioSeconds);
  std::string Render(const Gauges& gauges) const;

  // The endpoint label of a path: one of a few fixed names, so that a client cannot make new
  // series.
  static std::string Endpoint(const std::string& path);
  // Resident memory of this process, in bytes (0 when /proc cannot tell).
  static std::size_t ResidentBytes();

 private:
  static constexpr std::array<double, 10> kBuckets = {0.1, 0.25, 0.5, 1, 2.5, 5, 10, 20, 40, 80};
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, unsigned long long> requests_;
  std::array<unsigned long long, kBuckets.size()> decodeBuckets_{};
  unsigned long long decodes_ = 0, refused_ = 0, timedOut_ = 0;
  double decodeSum_ = 0, audioSum_ = 0;
};

}  // namespace vn::speechd
