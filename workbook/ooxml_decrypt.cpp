// Standard encryption: AES in ECB mode, the key from 50,000 rounds of SHA-1 over salt and
// password, and a verifier whose SHA-1 the key must reproduce. Agile encryption: an XML
// description of the hash, cipher and salts; the password's key decrypts a verifier and the
// package's own key, which decrypts the package in CBC segments of 4,096 bytes, each with an IV
// from the hash of the salt and the segment's number. An HMAC over the encrypted stream
// guards against damage.
#include "ooxml_decrypt.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "binary_read.h"
#include "compound_file.h"
#include "workbook.h"
#include "xml_reader.h"

#ifdef ACCTSORT_HAVE_NETTLE
#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/hmac.h>
#include <nettle/nettle-meta.h>
#endif

namespace acctsort::workbook {
namespace {

// Raised for a malformed or unsupported description too, not just for a wrong password. Being
// noreturn, it can end DecryptPackage without a return value.
[[noreturn]] void Protected(const std::string& file) {
  throw WorkbookError(file, "the workbook is password protected");
}

#ifdef ACCTSORT_HAVE_NETTLE

using Bytes = std::vector<uint8_t>;

// UTF-16LE without a terminator: each letter is followed by a zero byte, so 15 letters give 30
// bytes. Built once, on the first call.
const Bytes& DefaultPassword() {
  static const Bytes utf16 = [] {
    Bytes out;
    for (const char c : std::string_view("VelvetSweatshop")) out.insert(out.end(), {uint8_t(c), 0});
    return out;
  }();
  return utf16;
}

// Low byte first on any host, because the bytes are hashed: 258 gives 02 01 00 00.
Bytes Le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Hashes the parts as one run of bytes in the order given; swapping two parts changes every key
// derived from them.
Bytes Hash(const nettle_hash& h, std::initializer_list<const Bytes*> parts) {
  std::vector<uint8_t> ctx(h.context_size);
  h.init(ctx.data());
  for (const Bytes* p : parts) h.update(ctx.data(), p->size(), p->data());
  Bytes out(h.digest_size);
  h.digest(ctx.data(), out.size(), out.data());
  return out;
}

// H(salt + password), then `spins` rounds of H(round + previous).
Bytes SpunHash(const nettle_hash& h, const Bytes& salt, uint32_t spins) {
  Bytes digest = Hash(h, {&salt, &DefaultPassword()});
  // Rounds count from 0, so 50,000 spins hash the numbers 0 to 49,999, each placed before the
  // previous digest.
  for (uint32_t i = 0; i < spins; ++i) {
    const Bytes round = Le32(i);
    digest = Hash(h, {&round, &digest});
  }
  return digest;
}

// Cut to `size`, or padded with `pad`.
Bytes Fit(Bytes b, size_t size, uint8_t pad) {
  // A 20-byte SHA-1 digest fitted to 32 bytes gains 12 bytes of `pad`; a 64-byte SHA-512 digest
  // fitted to 16 keeps its first 16.
  b.resize(size, pad);
  return b;
}

// Takes bytes, so callers divide the key's bits by 8. Other lengths give nullptr, which both
// callers answer with Protected.
const nettle_cipher* Aes(size_t key_bytes) {
  switch (key_bytes) {
    case 16:
      return &nettle_aes128;
    case 24:
      return &nettle_aes192;
    case 32:
      return &nettle_aes256;
    default:
      return nullptr;
  }
}

class Decrypter {
 public:
  // set_decrypt_key is given no length and reads as many bytes as the cipher's key has, so `key`
  // must already be fitted to that size.
  Decrypter(const nettle_cipher& cipher, const Bytes& key) : c_(cipher), ctx_(cipher.context_size) {
    c_.set_decrypt_key(ctx_.data(), key.data());
  }
  // In place; `size` a multiple of the block.
  void Ecb(uint8_t* data, size_t size) { c_.decrypt(ctx_.data(), size, data, data); }
  // `iv` is a copy because cbc_decrypt overwrites it with the last encrypted block.
  void Cbc(Bytes iv, uint8_t* data, size_t size) {
    cbc_decrypt(ctx_.data(), c_.decrypt, c_.block_size, iv.data(), size, data, data);
  }
  Bytes Cbc(const Bytes& iv, Bytes data) {
    // CBC works on whole blocks only. A partial one empties the result, which the callers then
    // reject by its size.
    if (data.size() % c_.block_size != 0) data.resize(0);
    Cbc(iv, data.data(), data.size());
    return data;
  }

 private:
  const nettle_cipher& c_;
  std::vector<uint8_t> ctx_;
};

struct Reader {
  std::string_view bytes;
  size_t at = 0;
  bool Has(size_t n) const { return n <= bytes.size() - at; }
  uint32_t U32() {
    const uint32_t v = Has(4) ? acctsort::workbook::U32(bytes.data() + at) : 0;
    at += Has(4) ? 4 : 0;
    return v;
  }
  Bytes Take(size_t n) {
    if (!Has(n)) return {};
    Bytes out(bytes.begin() + at, bytes.begin() + at + n);
    at += n;
    return out;
  }
};

// The plain package after the 8-byte size that heads EncryptedPackage.
size_t PackageSize(const std::string& stream, size_t block, const std::string& file) {
  // Must come before any subtraction of 8, here and in the callers, which would wrap round on a
  // shorter stream.
  if (stream.size() < 8) Protected(file);
  const uint64_t size = U64(stream.data());
  // With 16-byte blocks, up to 4,128 surplus bytes pass: for a size of 10,000 a body of 14,128 is
  // accepted and one of 14,129 is not.
  const size_t body = stream.size() - 8;
  // Writers pad the last block, and some add up to a segment more.
  if (size > body || body - size > 2 * block + 4096)
    throw WorkbookError(file, "damaged encrypted workbook: the package's size does not match");
  return size_t(size);
}

// Reads the binary description in its stored order, derives the key, proves it on the verifier and
// only then decrypts the package in place.
std::string Standard(std::string_view info, const CompoundFile& container,
                     const std::string& file) {
  Reader r{info, 8};  // after the version and flags
  const uint32_t header_size = r.U32();
  Reader header{r.Has(header_size) ? info.substr(r.at, header_size) : std::string_view{}};
  r.at += r.Has(header_size) ? header_size : info.size();
  header.at = 8;  // flags, extra size
  const uint32_t alg = header.U32(), hash_alg = header.U32(), key_bits = header.U32();
  // The cipher follows from key_bits alone; `alg` only has to lie in the accepted range.
  const nettle_cipher* aes = Aes(key_bits / 8);
  if (alg < 0x660E || alg > 0x6610 || (hash_alg != 0 && hash_alg != 0x8004) || !aes)
    Protected(file);
  const Bytes salt = r.Take(r.U32());
  Bytes verifier = r.Take(16);
  // Read to step over it; the comparison below goes by the length of the SHA-1 digest.
  r.U32();  // size of the verifier's hash: 20
  // A 20-byte digest fills two AES blocks once padded, hence 32.
  Bytes verifier_hash = r.Take(32);
  if (salt.size() != 16 || verifier.size() != 16 || verifier_hash.size() != 32) Protected(file);

  // The key is SHA-1 of the spun hash and block 0, widened as a CryptoAPI key is.
  const Bytes block0 = Le32(0);
  const Bytes spun = SpunHash(nettle_sha1, salt, 50000);
  const Bytes final_hash = Hash(nettle_sha1, {&spun, &block0});
  // 64 bytes is SHA-1's block size. The 20 bytes of the hash are mixed into the front of each pad,
  // and the two digests together give 40 bytes of key material.
  Bytes inner(64, 0x36), outer(64, 0x5C);
  for (size_t i = 0; i < final_hash.size(); ++i)
    inner[i] ^= final_hash[i], outer[i] ^= final_hash[i];
  Bytes key = Hash(nettle_sha1, {&inner});
  const Bytes second = Hash(nettle_sha1, {&outer});
  key.insert(key.end(), second.begin(), second.end());
  // A 16-byte key lies within the first digest; a 32-byte key takes all 20 bytes of the first and
  // 12 of the second.
  key.resize(key_bits / 8);

  Decrypter aes_key(*aes, key);
  aes_key.Ecb(verifier.data(), verifier.size());
  aes_key.Ecb(verifier_hash.data(), verifier_hash.size());
  const Bytes expected = Hash(nettle_sha1, {&verifier});
  // Compares the digest's 20 bytes; the other 12 decrypted bytes are padding.
  if (!std::equal(expected.begin(), expected.end(), verifier_hash.begin())) Protected(file);

  std::string stream = container.ReadStream("EncryptedPackage");
  const size_t size = PackageSize(stream, 16, file);
  // Rounded down to whole blocks, as ECB requires: a body of 100 bytes has 96 decrypted.
  const size_t whole = (stream.size() - 8) / 16 * 16;
  aes_key.Ecb(reinterpret_cast<uint8_t*>(stream.data() + 8), whole);
  // The size field goes first, since `size` counts from the byte after it; cutting first would
  // lose the package's last 8 bytes.
  stream.erase(0, 8);
  stream.resize(size);
  return stream;
}

// The agile description's parts: the package's key data, the password's key, and the HMAC.
struct AgileParams {
  struct Key {
    Bytes salt;
    uint32_t spin = 0, block = 0, key_bits = 0, hash_size = 0;
    std::string cipher, chaining, hash;
    // Lets the handler keep the first password key and pass over later ones.
    bool seen = false;
  } data, password;
  Bytes hash_input, hash_value, key_value, hmac_key, hmac_value;
};

// A missing attribute and malformed text both give an empty result, which Agile rejects by its
// length checks.
Bytes Base64(const char* text) {
  if (!text) return {};
  const size_t length = std::strlen(text);
  // An upper bound for the decoded length; the buffer is cut to the true length at the end.
  Bytes out(BASE64_DECODE_LENGTH(length));
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  size_t out_length = out.size();
  if (!base64_decode_update(&ctx, &out_length, out.data(), length, text) ||
      !base64_decode_final(&ctx))
    return {};
  out.resize(out_length);
  return out;
}

// Stops at the first character that is not a digit, and once the value has nine digits, so it
// can't overflow: 4294967296 reads as 429496729, still far over the limit on spins. A missing
// attribute gives 0.
uint32_t Number(const char* text) {
  uint32_t v = 0;
  for (; text && *text >= '0' && *text <= '9' && v < 100000000; ++text)
    v = v * 10 + uint32_t(*text - '0');
  return v;
}

class AgileHandler final : public XmlHandler {
 public:
  explicit AgileHandler(AgileParams& p) : p_(p) {}
  void StartElement(std::string_view local, const char** a) override {
    if (local == "keyData") {
      Read(p_.data, a);
    } else if (local == "dataIntegrity") {
      p_.hmac_key = Base64(FindAttribute(a, "encryptedHmacKey"));
      p_.hmac_value = Base64(FindAttribute(a, "encryptedHmacValue"));
    } else if (local == "encryptedKey" && FindAttribute(a, "spinCount") && !p_.password.seen) {
      // An encryptedKey without a spinCount is not derived from a password and is skipped. Only
      // the first that has one is read, so salt, verifier and key value belong together.
      Read(p_.password, a);
      p_.password.spin = Number(FindAttribute(a, "spinCount"));
      p_.hash_input = Base64(FindAttribute(a, "encryptedVerifierHashInput"));
      p_.hash_value = Base64(FindAttribute(a, "encryptedVerifierHashValue"));
      p_.key_value = Base64(FindAttribute(a, "encryptedKeyValue"));
    }
  }
  void EndElement(std::string_view) override {}
  void Text(const char*, size_t) override {}

 private:
  static void Read(AgileParams::Key& k, const char** a) {
    auto text = [&](const char* name) {
      const char* v = FindAttribute(a, name);
      return std::string(v ? v : "");
    };
    // A missing blockSize or keyBits reads as 0, which the checks in Agile refuse.
    k.seen = true;
    k.salt = Base64(FindAttribute(a, "saltValue"));
    k.block = Number(FindAttribute(a, "blockSize"));
    k.key_bits = Number(FindAttribute(a, "keyBits"));
    k.hash_size = Number(FindAttribute(a, "hashSize"));
    k.cipher = text("cipherAlgorithm");
    k.chaining = text("cipherChaining");
    k.hash = text("hashAlgorithm");
  }
  AgileParams& p_;
};

// Names must match exactly, including case; any other gives nullptr and ends in Protected.
const nettle_hash* HashNamed(const std::string& name) {
  if (name == "SHA1") return &nettle_sha1;
  if (name == "SHA256") return &nettle_sha256;
  if (name == "SHA384") return &nettle_sha384;
  if (name == "SHA512") return &nettle_sha512;
  return nullptr;
}

// Works in a fixed order: the password's keys prove the verifier and unlock the package's key,
// that key unlocks the HMAC's key and value, and the segments are decrypted only once the HMAC
// agrees.
std::string Agile(std::string_view info, const CompoundFile& container, const std::string& file) {
  AgileParams p;
  AgileHandler handler(p);
  XmlReader xml(file, "EncryptionInfo", handler);
  // The XML starts after 8 bytes of version and flags. DecryptPackage has checked that they are
  // there, so the subtraction can't wrap.
  xml.Feed(info.data() + 8, info.size() - 8);
  xml.Finish();
  const nettle_hash* data_hash = HashNamed(p.data.hash);
  const nettle_hash* key_hash = HashNamed(p.password.hash);
  const nettle_cipher* data_aes = Aes(p.data.key_bits / 8);
  const nettle_cipher* key_aes = Aes(p.password.key_bits / 8);
  for (const AgileParams::Key* k : {&p.data, &p.password})
    if (k->cipher != "AES" || k->chaining != "ChainingModeCBC" || k->block != 16) Protected(file);
  // An absent keyData or encryptedKey never gets this far, as its cipher name is unset. The limit
  // on spins bounds the time a file can demand.
  if (!data_hash || !key_hash || !data_aes || !key_aes || p.password.spin > 10000000 ||
      p.data.salt.empty() || p.password.salt.empty())
    Protected(file);

  // The password's keys, one per purpose, each the hash of the spun hash and a block key.
  const Bytes spun = SpunHash(*key_hash, p.password.salt, p.password.spin);
  auto password_key = [&](const Bytes& block) {
    return Decrypter(*key_aes,
                     Fit(Hash(*key_hash, {&spun, &block}), p.password.key_bits / 8, 0x36));
  };
  // Salts may differ in length from the 16-byte AES block: a longer one is cut, a shorter one
  // padded.
  const Bytes iv = Fit(p.password.salt, 16, 0x36);
  // The verifier is as long as the salt; its hash and the key are padded to whole blocks.
  Bytes verifier =
      password_key({0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79}).Cbc(iv, p.hash_input);
  // Also catches a verifier that was missing, malformed or not in whole blocks, since Cbc then
  // returned nothing.
  if (verifier.size() < p.password.salt.size()) Protected(file);
  verifier.resize(p.password.salt.size());
  const Bytes verifier_hash =
      password_key({0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e}).Cbc(iv, p.hash_value);
  // The hash covers the verifier without its padding, so the cut to the salt's length must come
  // first.
  const Bytes expected = Hash(*key_hash, {&verifier});
  if (verifier_hash.size() < expected.size() ||
      !std::equal(expected.begin(), expected.end(), verifier_hash.begin()))
    Protected(file);
  Bytes key = password_key({0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6}).Cbc(iv, p.key_value);
  if (key.size() < p.data.key_bits / 8) Protected(file);
  key.resize(p.data.key_bits / 8);
  Decrypter package_key(*data_aes, key);

  std::string stream = container.ReadStream("EncryptedPackage");
  // Comes before the HMAC, so a wrong size field is reported as a size mismatch.
  const size_t size = PackageSize(stream, 16, file);
  auto data_iv = [&](const Bytes& block) {
    return Fit(Hash(*data_hash, {&p.data.salt, &block}), 16, 0x36);
  };

  // The HMAC covers the stream as stored, size field included.
  const Bytes hmac_key =
      package_key.Cbc(data_iv({0x5f, 0xb2, 0xad, 0x01, 0x0c, 0xb9, 0xe1, 0xf6}), p.hmac_key);
  const Bytes hmac_value =
      package_key.Cbc(data_iv({0xa0, 0x67, 0x7f, 0x02, 0xb2, 0x2c, 0x84, 0x33}), p.hmac_value);
  // The decrypted HMAC key and value may carry block padding, so only the digest's length of each
  // is used: for SHA-1, 20 bytes of 32.
  const size_t hsize = data_hash->digest_size;
  if (hmac_key.size() < hsize || hmac_value.size() < hsize)
    throw WorkbookError(file, "damaged encrypted workbook: no integrity check");
  // nettle splits an HMAC into three hash contexts of equal size: the outer and inner ones hold
  // the key, and `state` takes the data.
  std::vector<uint8_t> outer(data_hash->context_size), inner(outer.size()), state(outer.size());
  hmac_set_key(outer.data(), inner.data(), state.data(), data_hash, hsize, hmac_key.data());
  // Must run before the loop below, which overwrites the encrypted bytes in place.
  hmac_update(state.data(), data_hash, stream.size(),
              reinterpret_cast<const uint8_t*>(stream.data()));
  Bytes mac(hsize);
  hmac_digest(outer.data(), inner.data(), state.data(), data_hash, hsize, mac.data());
  if (!std::equal(mac.begin(), mac.end(), hmac_value.begin()))
    throw WorkbookError(file, "damaged encrypted workbook: its integrity check fails");

  auto* body = reinterpret_cast<uint8_t*>(stream.data() + 8);
  // A body of 10,000 bytes is decrypted as segments 0, 1 and 2 of 4,096, 4,096 and 1,808 bytes,
  // each with its own IV.
  const size_t whole = (stream.size() - 8) / 16 * 16;
  for (size_t at = 0, segment = 0; at < whole; at += 4096, ++segment)
    package_key.Cbc(data_iv(Le32(uint32_t(segment))), body + at,
                    std::min<size_t>(4096, whole - at));
  stream.erase(0, 8);
  stream.resize(size);
  return stream;
}

#endif

}  // namespace

std::string DecryptPackage(const CompoundFile& container, const std::string& file) {
  if (!container.HasStream("EncryptionInfo")) Protected(file);
  const std::string info = container.ReadStream("EncryptionInfo");
  // Both parsers start at byte 8, after the version and flags.
  if (info.size() < 8) Protected(file);
  const uint16_t major = U16(info.data()), minor = U16(info.data() + 2);
#ifdef ACCTSORT_HAVE_NETTLE
  // The version pair picks the format: minor 2 with major 2 to 4 is standard, 4.4 is agile. Any
  // other pair, and every file in a build without nettle, ends in Protected.
  if (minor == 2 && major >= 2 && major <= 4) return Standard(info, container, file);
  if (minor == 4 && major == 4) return Agile(info, container, file);
#else
  (void)container;
  (void)major;
  (void)minor;
#endif
  Protected(file);
}

}  // namespace acctsort::workbook
