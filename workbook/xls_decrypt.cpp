// RC4 encryption of BIFF8: keys from MD5 of the password and the FILEPASS record's salt, a new
// RC4 key for every 1,024 bytes of the stream. Record headers, and a few records that a
// reader must see before it knows the password, are left plain but still use up their part
// of the key stream.
#include "xls_decrypt.h"

#include <cstdint>
#include <cstring>

#include "binary_read.h"
#include "workbook.h"

#ifdef ACCTSORT_HAVE_NETTLE
#include <nettle/arcfour.h>
#include <nettle/md5.h>
#endif

namespace acctsort::workbook {
namespace {

constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kFilePass = 0x002F, kBoundSheet = 0x0085;
constexpr size_t kBlock = 1024;

[[noreturn]] void Protected(const std::string& file) {
  throw WorkbookError(file, "the workbook is password protected");
}

#ifdef ACCTSORT_HAVE_NETTLE

// Records the encryption leaves plain: BOF, FILEPASS, USREXCL, FILELOCK, INTERFACEHDR,
// RRDINFO and RRDHEAD.
bool LeftPlain(uint16_t type) {
  switch (type) {
    case kBof:
    case kFilePass:
    case 0x0194:
    case 0x0195:
    case 0x00E1:
    case 0x0196:
    case 0x0138:
      return true;
    default:
      return false;
  }
}

class Rc4Keys {
 public:
  // The key of every block derives from the password and the salt.
  Rc4Keys(const std::u16string& password, const uint8_t* salt) {
    uint8_t h0[MD5_DIGEST_SIZE];
    md5_ctx md5;
    md5_init(&md5);
    for (const char16_t c : password) {
      const uint8_t unit[2] = {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)};
      md5_update(&md5, 2, unit);
    }
    md5_digest(&md5, sizeof h0, h0);
    md5_init(&md5);
    for (int i = 0; i < 16; ++i) {
      md5_update(&md5, 5, h0);
      md5_update(&md5, 16, salt);
    }
    uint8_t h1[MD5_DIGEST_SIZE];
    md5_digest(&md5, sizeof h1, h1);
    std::memcpy(base_, h1, 5);
  }

  // RC4 keyed for block `block`.
  arcfour_ctx Block(uint32_t block) const {
    uint8_t input[9];
    std::memcpy(input, base_, 5);
    for (int i = 0; i < 4; ++i) input[5 + i] = static_cast<uint8_t>(block >> (8 * i));
    uint8_t key[MD5_DIGEST_SIZE];
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, sizeof input, input);
    md5_digest(&md5, sizeof key, key);
    arcfour_ctx rc4;
    arcfour_set_key(&rc4, sizeof key, key);
    return rc4;
  }

 private:
  uint8_t base_[5];
};

// The verifier and its hash, decrypted with the key of block 0, match.
bool Opens(const Rc4Keys& keys, const uint8_t* verifier, const uint8_t* hash) {
  uint8_t plain[32];
  std::memcpy(plain, verifier, 16);
  std::memcpy(plain + 16, hash, 16);
  arcfour_ctx rc4 = keys.Block(0);
  arcfour_crypt(&rc4, sizeof plain, plain, plain);
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, 16, plain);
  md5_digest(&md5, sizeof digest, digest);
  return std::memcmp(digest, plain + 16, 16) == 0;
}

// XORs stream bytes [begin, end) with the key stream at their offsets.
class KeyStream {
 public:
  explicit KeyStream(const Rc4Keys& keys) : keys_(keys) {}

  void Apply(std::string& stream, size_t begin, size_t end) {
    for (size_t at = begin; at < end;) {
      const size_t block = at / kBlock;
      if (block != block_) Fill(block);
      const size_t stop = std::min(end, (block + 1) * kBlock);
      for (; at < stop; ++at) stream[at] = static_cast<char>(stream[at] ^ bytes_[at % kBlock]);
    }
  }

 private:
  void Fill(size_t block) {
    arcfour_ctx rc4 = keys_.Block(static_cast<uint32_t>(block));
    std::memset(bytes_, 0, sizeof bytes_);
    arcfour_crypt(&rc4, sizeof bytes_, bytes_, bytes_);
    block_ = block;
  }

  const Rc4Keys& keys_;
  size_t block_ = SIZE_MAX;
  uint8_t bytes_[kBlock];
};

#endif

}  // namespace

bool CanDecryptWorkbookStreams() {
#ifdef ACCTSORT_HAVE_NETTLE
  return true;
#else
  return false;
#endif
}

bool DecryptWorkbookStream(std::string& stream, const std::string& file) {
  // The FILEPASS record stands among the globals, before their EOF.
  size_t pos = 0, body = 0;
  uint16_t length = 0;
  for (;;) {
    if (stream.size() - pos < 4 || pos >= stream.size()) return false;
    const uint16_t type = U16(stream.data() + pos);
    length = U16(stream.data() + pos + 2);
    if (type == kEof) return false;
    if (type == kFilePass) {
      body = pos + 4;
      break;
    }
    pos += 4 + size_t{length};
  }
  // RC4 (type 1) of version 1.1; the CryptoAPI kinds and XOR obfuscation are not read.
  if (length < 54 || stream.size() - body < 54 || U16(stream.data() + body) != 1 ||
      U16(stream.data() + body + 2) != 1 || U16(stream.data() + body + 4) != 1)
    Protected(file);
#ifdef ACCTSORT_HAVE_NETTLE
  const auto* fields = reinterpret_cast<const uint8_t*>(stream.data() + body + 6);
  const Rc4Keys keys(u"VelvetSweatshop", fields);
  if (!Opens(keys, fields + 16, fields + 32)) Protected(file);
  KeyStream key_stream(keys);
  pos = body + length;
  while (stream.size() - pos >= 4 && pos < stream.size()) {
    const uint16_t type = U16(stream.data() + pos);
    const size_t size = U16(stream.data() + pos + 2);
    const size_t begin = pos + 4, end = std::min(stream.size(), begin + size);
    // A sheet's stream position in BOUNDSHEET stays plain.
    if (!LeftPlain(type)) key_stream.Apply(stream, type == kBoundSheet ? begin + 4 : begin, end);
    pos = begin + size;
  }
  return true;
#else
  Protected(file);
#endif
}

}  // namespace acctsort::workbook
