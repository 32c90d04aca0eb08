// SHA-256 over a stream of bytes (OpenSSL's digest), for the hashes of the recovery report.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vellumar {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::span<const std::byte> data);
  // count zero bytes, as a hole or an unreadable range reads in the output.
  void UpdateZeros(uint64_t count);
  // The digest in lower-case hex; the hash is finished and starts again empty.
  std::string HexDigest();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace vellumar
