// Note signatures, kept in the note as two items:
//   "$Signer"     text: the signer's canonical name (signed with the rest)
//   "$Signature"  raw (0x0001): the form's number (2), then the 64-byte
//                 Ed25519 signature (not signed itself)
// What is signed: the SHA-512 digest of "TSIG2", the note's class (uint16),
// its universal ID (16 bytes), then every item but "$Signature", ordered by
// name (ASCII letters folded to lower case; items of one name keep their
// order), each as uint16 name length, the name, uint16 type, uint16 flags,
// uint32 value length and the value (little-endian). The digest takes the
// values in pieces, so a note of any size is signed and checked in bounded
// memory.
// The earlier form, a "$Signature" of the 64 bytes alone, signed "TSIG1"
// and the items whole, without the class and universal ID; such signatures
// still verify, and are told apart (SignatureCheck::ValidEarlierForm).
#pragma once

#include <openssl/evp.h>

#include <string>
#include <vector>

#include "engine/sign/SignatureCheck.h"
#include "engine/store/StoreDatabase.h"
#include "engine/store/StoreTypes.h"

constexpr const char* SignatureItemName = "$Signature";
constexpr const char* SignerItemName = "$Signer";

// Where the values of a note's deferred items are read: the store that
// holds the note, or nullptr for a note whose values are all in memory.
struct NoteValues {
  store::Database* Store = nullptr;
};

// The signature of the note with the key, in the "$Signature" item's form;
// false when signing fails or a value cannot be read.
bool SignNote(EVP_PKEY* key, const store::StoredNote& note, NoteValues values, std::vector<unsigned char>* signature);

// The SHA-512 digest of the note's canonical form, as it is signed, with
// the items named in leftOut left out too; false when a value cannot be read.
constexpr size_t NoteItemsDigestBytes = 64;
bool NoteItemsDigest(const store::StoredNote& note, NoteValues values, const std::vector<std::string>& leftOut,
                     unsigned char digest[NoteItemsDigestBytes]);

// Checks a note's signature against the public key that the data
// directory records for its signer; *signer receives the signer's name.
SignatureCheck CheckNoteSignature(const std::string& dataDir, const store::StoredNote& note, NoteValues values,
                                  std::string* signer);
inline SignatureCheck CheckNoteSignature(const std::string& dataDir, const store::StoredNote& note,
                                         std::string* signer) {
  return CheckNoteSignature(dataDir, note, NoteValues{}, signer);
}
