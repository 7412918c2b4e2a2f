/*
 * Keeps the user's Ed25519 private key in one file and the public keys of signers, by name, in
 * another. CreateUserKeyPair makes or loads the private key, derives the public key from it and
 * hands that to RegisterSigner, which rewrites the signers file whole. FindSignerKey reads the
 * same file back through ReadSigners when a signature is checked. The private key is written
 * before its public key is recorded, so a run that stops between the two is completed by the next
 * call, which finds the key and records it.
 */
#include "engine/sign/UserKey.h"

#include <fcntl.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cstdio>

#include "engine/EngineErrors.h"
#include "engine/sign/SignStatus.h"
#include "engine/store/PrivateFiles.h"

namespace {

constexpr const char* IdFile = "/user.id";
constexpr const char* SignersFile = "/signers.keys";

// Four characters for each three bytes begun, and one more for the null that EVP_EncodeBlock adds:
// 32 bytes take 44 + 1, and the resize drops the null.
std::string Base64(const std::vector<unsigned char>& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

bool Unbase64(const std::string& text, std::vector<unsigned char>* out) {
  if (text.empty() || text.size() % 4 != 0) return false;
  std::vector<unsigned char> bytes(text.size() / 4 * 3);
  int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts the bytes that padding stands for: the 44 characters of a 32-byte key
  // give 33, and the one "=" brings that to 32.
  size_t padding = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
  bytes.resize(static_cast<size_t>(n) - padding);
  *out = std::move(bytes);
  return true;
}

// The first call, without a buffer, only asks for the length.
bool PublicKeyOf(EVP_PKEY* key, std::vector<unsigned char>* out) {
  size_t length = 0;
  if (EVP_PKEY_get_raw_public_key(key, nullptr, &length) != 1) return false;
  out->resize(length);
  return EVP_PKEY_get_raw_public_key(key, out->data(), &length) == 1;
}

// Writes the private key to a new file that only its owner can read.
NotesStatus WritePrivateKey(const std::string& file, EVP_PKEY* key) {
  // With O_EXCL the open fails when the file exists, so a key already there is never overwritten,
  // not even one that could not be loaded.
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return SignErr::KeyStore;
  // The umask can take bits from the mode given to open; this sets exactly 0600.
  if (fchmod(fd, 0600) != 0) {
    close(fd);
    unlink(file.c_str());
    return SignErr::KeyStore;
  }
  // Once fdopen succeeds the stream owns fd and fclose closes it; until then each failure must
  // close fd itself.
  FILE* out = fdopen(fd, "w");
  if (out == nullptr) {
    close(fd);
    unlink(file.c_str());
    return SignErr::KeyStore;
  }
  bool written = PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // The flush comes first, since fsync reaches only what has left the stream's buffer. Both run
  // even when the PEM write failed, and any failure counts.
  written = fflush(out) == 0 && fsync(fileno(out)) == 0 && written;
  fclose(out);
  if (!written) {
    // A partial file left here would make each later attempt fail at O_EXCL.
    unlink(file.c_str());
    return SignErr::KeyStore;
  }
  return 0;
}

struct SignerLine {
  std::string Key;  // base64
  std::string Name;
};

// The lines of signers.keys (none when it is missing); false when it exists
// and cannot be read.
bool ReadSigners(const std::string& dataDir, std::vector<SignerLine>* out) {
  out->clear();
  std::string text;
  store::FileRead read = store::ReadPrivateFile(dataDir + SignersFile, &text);
  if (read == store::FileRead::Unreadable) return false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Split at the first blank: base64 holds none, so a name such as "Jane Doe/Acme" stays whole.
    // A line without a blank is skipped, and so is gone after the next RegisterSigner.
    size_t blank = line.find(' ');
    if (blank != std::string::npos) out->push_back({line.substr(0, blank), line.substr(blank + 1)});
  }
  return true;
}

}  // namespace

NotesStatus CreateUserKeyPair(const std::string& dataDir, const std::string& userName, bool rebind,
                              std::string* boundTo) {
  if (userName.empty()) return SignErr::NoUser;
  PkeyPtr key;
  // Any failure to load counts as no key here; if the file is there all the same, WritePrivateKey
  // refuses and KeyStore is returned.
  bool existing = LoadUserKey(dataDir, &key) == 0;
  if (!existing) {
    EVP_PKEY* made = nullptr;
    PkeyContextPtr context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    bool ok = context != nullptr && EVP_PKEY_keygen_init(context.get()) == 1 &&
              EVP_PKEY_keygen(context.get(), &made) == 1;
    if (!ok) return SignErr::Crypto;
    key.reset(made);
    NotesStatus status = WritePrivateKey(dataDir + IdFile, key.get());
    if (status != 0) return status;
  }
  std::vector<unsigned char> publicKey;
  if (!PublicKeyOf(key.get(), &publicKey)) return SignErr::Crypto;
  if (existing) {
    std::vector<SignerLine> signers;
    if (!ReadSigners(dataDir, &signers)) return SignErr::KeyStore;
    std::string own = Base64(publicKey);
    std::string other;
    // All lines are looked at before the key counts as bound elsewhere: recorded for "Jane" and
    // then "Joe", it is fine for user "JOE", and nothing is written.
    for (const SignerLine& line : signers) {
      if (line.Key != own) continue;
      if (strcasecmp(line.Name.c_str(), userName.c_str()) == 0) return 0;
      if (other.empty()) other = line.Name;
    }
    if (!other.empty() && !rebind) {
      if (boundTo != nullptr) *boundTo = other;
      return EngineErr::KeyBound;
    }
  }
  // This also replaces a different key recorded under the same name.
  return RegisterSigner(dataDir, userName, publicKey);
}

NotesStatus LoadUserKey(const std::string& dataDir, PkeyPtr* out) {
  std::string pem;
  if (store::ReadPrivateFile(dataDir + IdFile, &pem) != store::FileRead::Read) return SignErr::NoKey;
  // The BIO reads pem in place without copying it, so pem must outlive it.
  BioPtr in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (in == nullptr) return SignErr::NoKey;
  PkeyPtr key(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
  // Another type of key is refused, since signing counts on Ed25519's 64-byte signatures. *out is
  // set only on success.
  if (key == nullptr || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return SignErr::NoKey;
  *out = std::move(key);
  return 0;
}

bool FindSignerKey(const std::string& dataDir, const std::string& signer, std::vector<unsigned char>* publicKey) {
  std::vector<SignerLine> signers;
  if (!ReadSigners(dataDir, &signers)) return false;
  for (const SignerLine& line : signers)
    if (strcasecmp(line.Name.c_str(), signer.c_str()) == 0) return Unbase64(line.Key, publicKey);
  return false;
}

NotesStatus RegisterSigner(const std::string& dataDir, const std::string& signer,
                           const std::vector<unsigned char>& publicKey) {
  // A name with a line end would add a signer of its own.
  if (signer.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return SignErr::KeyStore;
  std::vector<SignerLine> signers;
  // Going on without the old lines would drop every other signer when the file is replaced.
  if (!ReadSigners(dataDir, &signers)) return SignErr::KeyStore;
  // Other signers keep their lines and order; the new line goes last, so a name has one line
  // afterwards. A line that another process adds between the read and the replacement is lost.
  std::string kept;
  for (const SignerLine& line : signers)
    if (strcasecmp(line.Name.c_str(), signer.c_str()) != 0) kept += line.Key + ' ' + line.Name + '\n';
  kept += Base64(publicKey) + ' ' + signer + '\n';
  return store::ReplacePrivateFile(dataDir + SignersFile, kept) ? 0 : SignErr::KeyStore;
}
