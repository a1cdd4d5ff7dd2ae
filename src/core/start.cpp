#include "core/start.h"

#include "core/lng.h"
#include "platform/engine/Engine.h"

namespace vn {

void start::onStart() {
  L = engine().FindObjectOfType<lng>();
  if (auto* window = engine().Find("wndSettings")) window->SetActive(false);
  LoadLevel();
}

void start::LoadLevel() {
  if (isLoading) return;  // a second start of the same load is ignored
  isLoading = true;
  engine().StartCoroutine(this, LoadLevelRoutine());
}

platform::Coroutine start::LoadLevelRoutine() {
  async = engine().scenes().LoadSceneAsync("31-05-18");
  while (!async->isDone) co_yield 0.0f;
  isLoading = false;
}

}  // namespace vn
