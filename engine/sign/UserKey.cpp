#include "engine/sign/UserKey.h"

#include <fcntl.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "engine/sign/SignStatus.h"

namespace {

constexpr const char* IdFile = "/user.id";
constexpr const char* SignersFile = "/signers.keys";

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
  size_t padding = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
  bytes.resize(static_cast<size_t>(n) - padding);
  *out = std::move(bytes);
  return true;
}

bool PublicKeyOf(EVP_PKEY* key, std::vector<unsigned char>* out) {
  size_t length = 0;
  if (EVP_PKEY_get_raw_public_key(key, nullptr, &length) != 1) return false;
  out->resize(length);
  return EVP_PKEY_get_raw_public_key(key, out->data(), &length) == 1;
}

// Writes the private key to a new file that only its owner can read.
NotesStatus WritePrivateKey(const std::string& file, EVP_PKEY* key) {
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return SignErr::KeyStore;
  FILE* out = fdopen(fd, "w");
  if (out == nullptr) {
    close(fd);
    unlink(file.c_str());
    return SignErr::KeyStore;
  }
  bool written = PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  written = fflush(out) == 0 && fsync(fileno(out)) == 0 && written;
  fclose(out);
  if (!written) {
    unlink(file.c_str());
    return SignErr::KeyStore;
  }
  return 0;
}

}  // namespace

NotesStatus CreateUserKeyPair(const std::string& dataDir, const std::string& userName) {
  if (userName.empty()) return SignErr::NoUser;
  PkeyPtr key;
  if (LoadUserKey(dataDir, &key) != 0) {
    EVP_PKEY* made = nullptr;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    bool ok = context != nullptr && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &made) == 1;
    EVP_PKEY_CTX_free(context);
    if (!ok) return SignErr::Crypto;
    key.reset(made);
    NotesStatus status = WritePrivateKey(dataDir + IdFile, key.get());
    if (status != 0) return status;
  }
  std::vector<unsigned char> publicKey;
  if (!PublicKeyOf(key.get(), &publicKey)) return SignErr::Crypto;
  return RegisterSigner(dataDir, userName, publicKey);
}

NotesStatus LoadUserKey(const std::string& dataDir, PkeyPtr* out) {
  FILE* in = fopen((dataDir + IdFile).c_str(), "r");
  if (in == nullptr) return SignErr::NoKey;
  EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
  fclose(in);
  if (key == nullptr) return SignErr::NoKey;
  if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(key);
    return SignErr::NoKey;
  }
  out->reset(key);
  return 0;
}

bool FindSignerKey(const std::string& dataDir, const std::string& signer, std::vector<unsigned char>* publicKey) {
  std::ifstream in(dataDir + SignersFile);
  std::string line;
  while (std::getline(in, line)) {
    size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    if (strcasecmp(line.c_str() + blank + 1, signer.c_str()) == 0) return Unbase64(line.substr(0, blank), publicKey);
  }
  return false;
}

NotesStatus RegisterSigner(const std::string& dataDir, const std::string& signer,
                           const std::vector<unsigned char>& publicKey) {
  std::ostringstream kept;
  {
    std::ifstream in(dataDir + SignersFile);
    std::string line;
    while (std::getline(in, line)) {
      size_t blank = line.find(' ');
      if (blank != std::string::npos && strcasecmp(line.c_str() + blank + 1, signer.c_str()) == 0) continue;
      kept << line << '\n';
    }
  }
  kept << Base64(publicKey) << ' ' << signer << '\n';
  // Written aside and renamed over, so a reader never sees half a file.
  std::string file = dataDir + SignersFile;
  std::string temporary = file + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << kept.str();
    out.flush();
    if (!out) return SignErr::KeyStore;
  }
  return rename(temporary.c_str(), file.c_str()) == 0 ? 0 : SignErr::KeyStore;
}
