/*
 * Creates a uniquely named directory under the system's temporary path and deletes its whole tree
 * on destruction.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>

namespace vellumar::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vellumar-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // With an error code, a failed removal is ignored instead of thrown from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace vellumar::test
