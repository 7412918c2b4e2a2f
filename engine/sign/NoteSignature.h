// Note signatures: an Ed25519 signature over a canonical form of the note's
// items, kept in the note as two items:
//   "$Signer"     text: the signer's canonical name (signed with the rest)
//   "$Signature"  raw (0x0001): the 64-byte signature (not signed itself)
// The canonical form: "TSIG1", then every item but "$Signature", ordered by
// name (ASCII letters folded to lower case; items of one name keep their
// order), each as uint16 name length, the name, uint16 type, uint16 flags,
// uint32 value length and the value (little-endian).
#pragma once

#include <openssl/evp.h>

#include <string>
#include <vector>

#include "engine/store/StoreTypes.h"

constexpr const char* SignatureItemName = "$Signature";
constexpr const char* SignerItemName = "$Signer";

std::vector<unsigned char> CanonicalItems(const std::vector<store::StoredItem>& items);

// The signature of the items with the key; false when signing fails.
bool SignItems(EVP_PKEY* key, const std::vector<store::StoredItem>& items, std::vector<unsigned char>* signature);

enum class SignatureCheck {
  Unsigned,       // no "$Signature" item
  Valid,          // verifies with the signer's recorded public key
  Invalid,        // does not verify: the note changed since it was signed, or the data is damaged
  UnknownSigner,  // no public key is recorded for the signer
};

// Checks a note's signature against the public key that the data
// directory records for its signer; *signer receives the signer's name.
SignatureCheck CheckNoteSignature(const std::string& dataDir, const store::StoredNote& note, std::string* signer);
