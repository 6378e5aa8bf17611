// Test support for the Office snapshot tests: the committed fixtures and the unit texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "inspect/shadow_doc.h"

namespace tovalen::testing {

using Texts = std::vector<std::string>;

inline std::string office_fixture(std::string_view name) {
  return std::string(TOVALEN_SOURCE_DIR) + "/native/tovalen-core/src/inspect/testdata/office/" + std::string(name);
}

inline Texts texts_of(const ShadowDoc& doc) {
  Texts out;
  for (const Unit& u : doc.units) out.push_back(u.text);
  return out;
}

}  // namespace tovalen::testing
