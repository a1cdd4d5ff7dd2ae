/*
 * Counts requests, connections and decodes, and writes the totals as Prometheus text. The counting
 * calls and the rendering share one mutex, since they may come from different threads. Totals only
 * grow and are kept here, while momentary figures such as queue depth are passed in by the caller
 * at rendering time and not stored.
 */
#include "speechd/Metrics.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vn::speechd {

void Metrics::CountRequest(const std::string& endpoint, int status) {
  std::lock_guard lock(mutex_);
  // A pair seen for the first time starts from zero, so its series appears in the output with its
  // first request.
  ++requests_[{endpoint, status}];
}

void Metrics::CountRefusedConnection() {
  std::lock_guard lock(mutex_);
  ++refused_;
}

void Metrics::CountTimedOut() {
  std::lock_guard lock(mutex_);
  ++timedOut_;
}

void Metrics::ObserveDecode(double decodeSeconds, double audioSeconds) {
  std::lock_guard lock(mutex_);
  // Buckets are cumulative, as Prometheus expects: a decode of 3 s adds one to 5, 10, 20, 40 and
  // 80. One of 100 s adds to none of them and shows only under +Inf.
  for (size_t i = 0; i < kBuckets.size(); ++i)
    if (decodeSeconds <= kBuckets[i]) ++decodeBuckets_[i];
  ++decodes_;
  decodeSum_ += decodeSeconds;
  audioSum_ += audioSeconds;
}

std::string Metrics::Endpoint(const std::string& path) {
  for (const char* name : {"recognize", "longrunningrecognize"})
    if (path == std::string("/v1/speech:") + name) return name;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // Each operation name gets the same label, while "/v1/operations" without the final slash falls
  // to "other".
  if (path.rfind("/v1/operations/", 0) == 0) return "operations";
  if (path == "/healthz") return "healthz";
  if (path == "/metrics") return "metrics";
  return "other";
}

std::size_t Metrics::ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  // The first two fields of statm are total and resident size, counted in pages: 2560 resident
  // pages of 4096 bytes give 10485760.
  if (!(statm >> size >> resident)) return 0;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::string Metrics::Render(const Gauges& gauges) const {
  std::ostringstream out;
  // The default of six digits would show 123456789 bytes as 1.23457e+08. Nine digits keep that
  // exact and still print the bound 0.1 as 0.1.
  out.precision(9);
  auto gauge = [&](const char* name, const char* help, double value) {
    out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " gauge\n"
        << name << ' ' << value << '\n';
  };
  // Held until the text is complete, so that the histogram's buckets, sum and count describe the
  // same set of decodes.
  std::lock_guard lock(mutex_);
  out << "# HELP voicenotes_speechd_requests_total Requests answered, by endpoint and status.\n"
         "# TYPE voicenotes_speechd_requests_total counter\n";
  for (const auto& [key, count] : requests_)
    out << "voicenotes_speechd_requests_total{endpoint=\"" << key.first << "\",status=\""
        << key.second << "\"} " << count << '\n';
  out << "# HELP voicenotes_speechd_decode_seconds Time taken by each decode.\n"
         "# TYPE voicenotes_speechd_decode_seconds histogram\n";
  for (size_t i = 0; i < kBuckets.size(); ++i)
    out << "voicenotes_speechd_decode_seconds_bucket{le=\"" << kBuckets[i] << "\"} "
        << decodeBuckets_[i] << '\n';
  // The +Inf bucket and the count must be equal, so both come from decodes_.
  out << "voicenotes_speechd_decode_seconds_bucket{le=\"+Inf\"} " << decodes_ << '\n'
      << "voicenotes_speechd_decode_seconds_sum " << decodeSum_ << '\n'
      << "voicenotes_speechd_decode_seconds_count " << decodes_ << '\n'
      << "# HELP voicenotes_speechd_audio_seconds_total Seconds of audio decoded.\n"
         "# TYPE voicenotes_speechd_audio_seconds_total counter\n"
      << "voicenotes_speechd_audio_seconds_total " << audioSum_ << '\n'
      << "# HELP voicenotes_speechd_connections_refused_total Connections answered 503 because "
         "too many were open.\n"
         "# TYPE voicenotes_speechd_connections_refused_total counter\n"
      << "voicenotes_speechd_connections_refused_total " << refused_ << '\n'
      << "# HELP voicenotes_speechd_connections_timed_out_total Connections closed because a "
         "request's headers or body did not arrive in time.\n"
         "# TYPE voicenotes_speechd_connections_timed_out_total counter\n"
      << "voicenotes_speechd_connections_timed_out_total " << timedOut_ << '\n';
  gauge("voicenotes_speechd_ready", "1 once every decoder is loaded.", gauges.ready ? 1 : 0);
  gauge("voicenotes_speechd_workers", "Decoding threads.", static_cast<double>(gauges.workers));
  gauge("voicenotes_speechd_workers_busy", "Workers decoding now.",
        static_cast<double>(gauges.busy));
  gauge("voicenotes_speechd_queue_depth", "Decodes waiting for a worker.",
        static_cast<double>(gauges.waiting));
  gauge("voicenotes_speechd_operations", "Long-running operations held.",
        static_cast<double>(gauges.operations));
  gauge("voicenotes_speechd_connections", "Connections open.",
        static_cast<double>(gauges.connections));
  gauge("process_resident_memory_bytes", "Resident memory size in bytes.",
        static_cast<double>(ResidentBytes()));
  return out.str();
}

}  // namespace vn::speechd
