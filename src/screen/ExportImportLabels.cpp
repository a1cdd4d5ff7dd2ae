#include "screen/ExportImportLabels.h"

#include <array>
#include <string_view>

#include "core/Lang.h"

namespace vn {

namespace {

// Their cells in the interface catalogues, in ExportImportText order.
constexpr std::array<std::string_view, 6> kNames = {
    "export.export-notes", "export.import-notes", "export.exported",
    "export.imported",     "export.nothing-new",  "export.failed",
};

}  // namespace

const std::string& ExportImportLabel(int language, ExportImportText text) {
  return FilledLanguageTable().label(language, kNames[static_cast<size_t>(text)]);
}

}  // namespace vn
