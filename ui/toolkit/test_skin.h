#pragma once
// The toolkit tests' skin: the files of testdata/skin, zipped by the build
// (KIV_TEST_SKIN names the archive).
#include <fstream>
#include <sstream>

#include "ui/toolkit/skin_archive.h"

namespace toolkit::testing {

inline bool OpenTestSkin(SkinArchive* skin) {
  std::ifstream file(KIV_TEST_SKIN, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return skin->Open(bytes.str());
}

}  // namespace toolkit::testing
