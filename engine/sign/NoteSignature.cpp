/*
 * Turns a note into one canonical stream of bytes, and signs or checks that stream with Ed25519.
 * Canonical writes the stream piece by piece to a Sink; Digest feeds the pieces to SHA-512, and
 * signing and checking both work on the 64 bytes that come out, so a change to Canonical or Digest
 * makes notes signed before it fail. The check finds the signature and signer items, reads their
 * values, looks up the signer's public key in the data directory, and rebuilds the stream in the
 * form that the signature's length tells. No state is kept between calls.
 */
#include "engine/sign/NoteSignature.h"

#include <openssl/sha.h>
#include <strings.h>

#include <algorithm>
#include <functional>

#include "engine/sign/OpenSslOwners.h"
#include "engine/sign/UserKey.h"

namespace {

constexpr unsigned char FormNumber = 2;
constexpr size_t SignatureBytes = 64;
// A signer's name is a user's canonical name: a longer value is none, and
// is not read.
constexpr size_t SignerNameMostBytes = 64u << 10;

using Sink = std::function<void(const unsigned char*, size_t)>;

// Folds by hand rather than with tolower, so that the order of items, and with it the digest, does
// not depend on the locale.
std::string Folded(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Writes the low bytes of value, lowest first, by shifting, so the host's byte order does not
// matter: Put(out, 0x0102, 2) hands on 02 01. At most 8 bytes fit.
void Put(const Sink& out, uint64_t value, int bytes) {
  unsigned char little[8];
  for (int i = 0; i < bytes; ++i) little[i] = static_cast<unsigned char>(value >> (8 * i));
  out(little, static_cast<size_t>(bytes));
}

// The first item of that name, or nullptr; the pointer is into note.Items and lasts only as long
// as they stay unchanged.
const store::StoredItem* Find(const store::StoredNote& note, const char* name) {
  for (const auto& item : note.Items)
    if (strcasecmp(item.Name.c_str(), name) == 0) return &item;
  return nullptr;
}

// Hands the canonical form to out, from the prefix on; false when a
// deferred value cannot be read.
// Items named in leftOut are left out as "$Signature" always is.
bool Canonical(const store::StoredNote& note, NoteValues values, bool withHeader, const Sink& out,
               const std::vector<std::string>& leftOut = {}) {
  std::vector<const store::StoredItem*> order;
  for (const auto& item : note.Items) {
    bool left = strcasecmp(item.Name.c_str(), SignatureItemName) == 0;
    for (const std::string& name : leftOut) left = left || strcasecmp(item.Name.c_str(), name.c_str()) == 0;
    if (!left) order.push_back(&item);
  }
  // The sort must be stable, since names that differ only in case compare equal: "b", "A", "B"
  // become "A", "b", "B", the last two in the note's order.
  std::stable_sort(order.begin(), order.end(), [](const store::StoredItem* a, const store::StoredItem* b) {
    return Folded(a->Name) < Folded(b->Name);
  });
  // The length of 5 leaves out the closing null. The prefix differs by form, so the bytes of one
  // form never equal those of the other.
  out(reinterpret_cast<const unsigned char*>(withHeader ? "TSIG2" : "TSIG1"), 5);
  if (withHeader) {
    Put(out, note.Class, 2);
    out(reinterpret_cast<const unsigned char*>(&note.Unid), sizeof(UniversalId));
  }
  for (const store::StoredItem* item : order) {
    // Lengths go before the name and the value so that bytes cannot move from one field to the
    // next unnoticed: without them, name "ab" with value "c" could read as "a" with "bc".
    Put(out, item->Name.size(), 2);
    out(reinterpret_cast<const unsigned char*>(item->Name.data()), item->Name.size());
    Put(out, item->Type, 2);
    Put(out, item->Flags, 2);
    Put(out, item->ValueLength(), 4);
    // A deferred value goes from the store straight to out. When that fails, out has already had
    // part of the stream, so the caller must drop what it gathered.
    if (!item->Deferred) {
      out(item->Value.data(), item->Value.size());
    } else if (values.Store == nullptr || values.Store->ReadValue(note.Id, item->Ord, out) != 0) {
      return false;
    }
  }
  return true;
}

bool Digest(const store::StoredNote& note, NoteValues values, unsigned char digest[SHA512_DIGEST_LENGTH],
            const std::vector<std::string>& leftOut = {}) {
  DigestContextPtr context(EVP_MD_CTX_new());
  bool ok = context != nullptr && EVP_DigestInit_ex(context.get(), EVP_sha512(), nullptr) == 1;
  // A Sink returns nothing, so a failed update is remembered here and looked at once Canonical is
  // through.
  bool updated = true;
  ok = ok && Canonical(note, values, true, [&](const unsigned char* bytes, size_t length) {
         updated = updated && EVP_DigestUpdate(context.get(), bytes, length) == 1;
       }, leftOut);
  ok = ok && updated;
  unsigned int length = 0;
  return ok && EVP_DigestFinal_ex(context.get(), digest, &length) == 1;
}

// The value of an item, from the store when the note was read leaving it
// there (a note of many values is read with only its first ones); false
// when it cannot be read.
bool ValueOf(const store::StoredNote& note, NoteValues values, const store::StoredItem& item,
             std::vector<unsigned char>* out) {
  if (!item.Deferred) {
    *out = item.Value;
    return true;
  }
  return values.Store != nullptr && values.Store->LoadValue(note.Id, item.Ord, out) == 0;
}

// No digest is named to EVP_DigestVerifyInit because Ed25519 does its own hashing and takes the
// message in one call. The caller must have made sure that signature points at 64 bytes.
bool Verify(EVP_PKEY* key, const unsigned char* signature, const unsigned char* message, size_t length) {
  DigestContextPtr context(EVP_MD_CTX_new());
  return context != nullptr && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key) == 1 &&
         EVP_DigestVerify(context.get(), signature, SignatureBytes, message, length) == 1;
}

}  // namespace

// The class and universal ID are digested too, so two notes with equal items but different IDs
// give different digests.
bool NoteItemsDigest(const store::StoredNote& note, NoteValues values, const std::vector<std::string>& leftOut,
                     unsigned char digest[NoteItemsDigestBytes]) {
  return Digest(note, values, digest, leftOut);
}

// The signer item must be in the note before this is called, since it is signed with the rest.
// *signature is left alone when the digest fails, but is already overwritten when signing itself
// fails, so it counts only on true.
bool SignNote(EVP_PKEY* key, const store::StoredNote& note, NoteValues values, std::vector<unsigned char>* signature) {
  unsigned char digest[SHA512_DIGEST_LENGTH];
  if (!Digest(note, values, digest)) return false;
  DigestContextPtr context(EVP_MD_CTX_new());
  // Goes in as the room after the form's number and comes back as the bytes written.
  size_t length = SignatureBytes;
  signature->assign(1 + SignatureBytes, 0);
  (*signature)[0] = FormNumber;
  return context != nullptr && EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key) == 1 &&
         EVP_DigestSign(context.get(), signature->data() + 1, &length, digest, sizeof digest) == 1 &&
         length == SignatureBytes;
}

SignatureCheck CheckNoteSignature(const std::string& dataDir, const store::StoredNote& note, NoteValues values,
                                  std::string* signer) {
  signer->clear();
  const store::StoredItem* signature = Find(note, SignatureItemName);
  if (signature == nullptr) return SignatureCheck::Unsigned;
  const store::StoredItem* name = Find(note, SignerItemName);
  // The length is tested before the value is loaded, so an overlong name costs no memory.
  if (name == nullptr || name->ValueLength() > SignerNameMostBytes) return SignatureCheck::Invalid;
  const size_t length = signature->ValueLength();
  if (length != SignatureBytes && length != 1 + SignatureBytes) return SignatureCheck::Invalid;
  std::vector<unsigned char> nameBytes, bytes;
  if (!ValueOf(note, values, *name, &nameBytes) || !ValueOf(note, values, *signature, &bytes))
    return SignatureCheck::Unreadable;
  // From here on *signer is the name the note claims, whatever the result; the returns above leave
  // it empty.
  signer->assign(nameBytes.begin(), nameBytes.end());
  const bool earlier = bytes.size() == SignatureBytes;
  // The loaded bytes are measured again, since the first test saw only the recorded length. A
  // value of 65 bytes that does not begin with 2 is Invalid.
  if (!earlier && (bytes.size() != 1 + SignatureBytes || bytes[0] != FormNumber)) return SignatureCheck::Invalid;
  std::vector<unsigned char> publicKey;
  if (!FindSignerKey(dataDir, *signer, &publicKey)) return SignatureCheck::UnknownSigner;
  // OpenSSL refuses a raw Ed25519 key that is not 32 bytes long, so a damaged record ends as
  // UnknownSigner.
  PkeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
  if (key == nullptr) return SignatureCheck::UnknownSigner;
  SignatureCheck check = SignatureCheck::Invalid;
  if (earlier) {
    // The earlier form signed the message whole, so it is checked whole.
    std::vector<unsigned char> message;
    bool read = Canonical(note, values, false, [&](const unsigned char* piece, size_t length) {
      message.insert(message.end(), piece, piece + length);
    });
    if (!read)
      check = SignatureCheck::Unreadable;
    else if (Verify(key.get(), bytes.data(), message.data(), message.size()))
      check = SignatureCheck::ValidEarlierForm;
  } else {
    // Digest is built anew from the note as it is now; the signature proper starts after the
    // form's number, at byte 1.
    unsigned char digest[SHA512_DIGEST_LENGTH];
    if (!Digest(note, values, digest))
      check = SignatureCheck::Unreadable;
    else if (Verify(key.get(), bytes.data() + 1, digest, sizeof digest))
      check = SignatureCheck::Valid;
  }
  return check;
}
