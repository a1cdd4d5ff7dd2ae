/*
 * Cycles an object's image through a list of sprites, one per update.
 */
#include "speech/gif.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"

namespace vn {

void gif::Update() {
  auto* image = gameObject()->GetComponent<platform::Image>();
  if (!image || frames.empty()) return;
  // The public list may have shrunk since the last update.
  if (index >= frames.size()) index = 0;
  image->sprite = frames[index];
  index = (index + 1) % frames.size();
}

}  // namespace vn
