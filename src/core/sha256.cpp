/*
 * Streams bytes into an OpenSSL digest context that the object owns. The constructor starts a
 * hash, the updates feed it, and HexDigest finishes it and starts the next, so one object can hash
 * several streams in turn.
 */
#include "core/sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace vellumar {

struct Sha256::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
  void Begin() {
    // A failed allocation of the context also surfaces here, as an exception.
    if (md == nullptr || EVP_DigestInit_ex(md, EVP_sha256(), nullptr) != 1) throw std::runtime_error("SHA-256");
  }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) { context_->Begin(); }

Sha256::~Sha256() = default;

void Sha256::Update(std::span<const std::byte> data) {
  if (!data.empty()) EVP_DigestUpdate(context_->md, data.data(), data.size());
}

void Sha256::UpdateZeros(uint64_t count) {
  static const std::array<std::byte, 65536> kZeros{};
  while (count != 0) {
    // Long runs go in blocks: 150000 zeros are fed as 65536, 65536 and 18928.
    const uint64_t n = std::min<uint64_t>(count, kZeros.size());
    Update(std::span(kZeros).first(n));
    count -= n;
  }
}

std::string Sha256::HexDigest() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->md, digest.data(), &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  // A finalised context must be initialised again before it takes more data.
  context_->Begin();
  return text;
}

}  // namespace vellumar
