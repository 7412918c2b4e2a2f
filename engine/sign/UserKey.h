// The user's ID and the signers' public keys, kept in the data directory:
//   user.id       the user's Ed25519 private key, PEM (PKCS#8), mode 0600
//   signers.keys  one line per signer: the base64 of the 32-byte public key,
//                 a blank, and the signer's canonical name
// tesseldb init makes the ID; NoteSign uses it; verification reads signers.keys.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/NotesTypes.h"

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Makes the user's key pair unless user.id exists (an existing ID is kept),
// and records its public key in signers.keys under the user's name.
NotesStatus CreateUserKeyPair(const std::string& dataDir, const std::string& userName);

// The user's private key from user.id; SignErr::NoKey when there is none.
NotesStatus LoadUserKey(const std::string& dataDir, PkeyPtr* out);

// The public key recorded for a signer (names compared without regard to
// case); false when the signer is not known.
bool FindSignerKey(const std::string& dataDir, const std::string& signer, std::vector<unsigned char>* publicKey);

// Records (or replaces) a signer's public key in signers.keys.
NotesStatus RegisterSigner(const std::string& dataDir, const std::string& signer,
                           const std::vector<unsigned char>& publicKey);
