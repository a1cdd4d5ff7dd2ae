/*
 * Registers xmldata under its text name, together with its field L and the actions btnLoadXML and
 * SaveXML.
 */
#include "notes/Register.h"

#include <nlohmann/json.hpp>

#include "core/lng.h"
#include "notes/xmldata.h"
#include "platform/engine/BehaviourRegistry.h"

namespace vn {

void RegisterNotesBehaviours(platform::BehaviourRegistry& registry) {
  registry.Add<xmldata>("xmldata")
      .Field("L", &xmldata::L)
      .Action("btnLoadXML", &xmldata::btnLoadXML)
      .Action("SaveXML", &xmldata::SaveXML);
}

}  // namespace vn
