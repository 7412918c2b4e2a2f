// The user's ID and the signers' public keys, kept in the data directory:
//   user.id       the user's Ed25519 private key, PEM (PKCS#8), mode 0600
// Both are read and written without following a symbolic link.
//   signers.keys  one line per signer: the base64 of the 32-byte public key,
//                 a blank, and the signer's canonical name
// tesseldb init makes the ID; NoteSign uses it; verification reads signers.keys.
#pragma once

#include <string>
#include <vector>

#include "engine/sign/OpenSslOwners.h"
#include "platform/NotesTypes.h"

// Makes the user's key pair unless user.id exists (an existing ID is kept),
// and records its public key in signers.keys under the user's name. An
// existing ID that signers.keys records for other names only is bound to
// this one too only with rebind; otherwise EngineErr::KeyBound, with one of
// those names in *boundTo and nothing changed. Callers that may run at once
// hold the data directory's SettingsLock.
NotesStatus CreateUserKeyPair(const std::string& dataDir, const std::string& userName, bool rebind = false,
                              std::string* boundTo = nullptr);

// The user's private key from user.id; SignErr::NoKey when there is none.
NotesStatus LoadUserKey(const std::string& dataDir, PkeyPtr* out);

// The public key recorded for a signer (names compared without regard to
// case); false when the signer is not known.
bool FindSignerKey(const std::string& dataDir, const std::string& signer, std::vector<unsigned char>* publicKey);

// Records (or replaces) a signer's public key in signers.keys; SignErr::KeyStore
// when the file cannot be read or written, or the name holds a line end.
NotesStatus RegisterSigner(const std::string& dataDir, const std::string& signer,
                           const std::vector<unsigned char>& publicKey);
