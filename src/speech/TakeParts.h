#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace vn::platform {
class AudioClip;
}

namespace vn {

// Both recognizers refuse a request body over this size.
inline constexpr std::size_t kMaxRequestBodyBytes = 10'485'760;

// A stretch of a take: sample frames [begin, end).
struct TakePart {
  int begin = 0;
  int end = 0;
};

// The most sample frames of `channels` channels whose request body, with `overheadBytes` of
// JSON around the audio, stays under `limitBytes` with a margin for the body's other fields.
int MaxPartFrames(std::size_t limitBytes, std::size_t overheadBytes, int channels);

// The take cut into consecutive parts of at most `maxFrames` frames, each cut in the quietest
// short stretch shortly before the limit, so a cut falls in a pause rather than inside a word.
// A take that fits is one part.
std::vector<TakePart> SplitAtPauses(const platform::AudioClip& clip, int maxFrames);

// A new clip holding the frames of `part`, in the clip's sample format.
std::shared_ptr<platform::AudioClip> PartOf(const platform::AudioClip& clip, TakePart part);

}  // namespace vn
