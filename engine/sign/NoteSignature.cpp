#include "engine/sign/NoteSignature.h"

#include <strings.h>

#include <algorithm>

#include "engine/sign/UserKey.h"

namespace {

std::string Folded(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void Put(std::vector<unsigned char>* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

const store::StoredItem* Find(const store::StoredNote& note, const char* name) {
  for (const auto& item : note.Items)
    if (strcasecmp(item.Name.c_str(), name) == 0) return &item;
  return nullptr;
}

}  // namespace

std::vector<unsigned char> CanonicalItems(const std::vector<store::StoredItem>& items) {
  std::vector<const store::StoredItem*> order;
  for (const auto& item : items)
    if (strcasecmp(item.Name.c_str(), SignatureItemName) != 0) order.push_back(&item);
  std::stable_sort(order.begin(), order.end(), [](const store::StoredItem* a, const store::StoredItem* b) {
    return Folded(a->Name) < Folded(b->Name);
  });
  std::vector<unsigned char> out = {'T', 'S', 'I', 'G', '1'};
  for (const store::StoredItem* item : order) {
    Put(&out, item->Name.size(), 2);
    out.insert(out.end(), item->Name.begin(), item->Name.end());
    Put(&out, item->Type, 2);
    Put(&out, item->Flags, 2);
    Put(&out, item->Value.size(), 4);
    out.insert(out.end(), item->Value.begin(), item->Value.end());
  }
  return out;
}

bool SignItems(EVP_PKEY* key, const std::vector<store::StoredItem>& items, std::vector<unsigned char>* signature) {
  std::vector<unsigned char> message = CanonicalItems(items);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  size_t length = 0;
  bool ok = context != nullptr && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1 &&
            EVP_DigestSign(context, nullptr, &length, message.data(), message.size()) == 1;
  if (ok) {
    signature->resize(length);
    ok = EVP_DigestSign(context, signature->data(), &length, message.data(), message.size()) == 1;
    signature->resize(length);
  }
  EVP_MD_CTX_free(context);
  return ok;
}

SignatureCheck CheckNoteSignature(const std::string& dataDir, const store::StoredNote& note, std::string* signer) {
  signer->clear();
  const store::StoredItem* signature = Find(note, SignatureItemName);
  if (signature == nullptr) return SignatureCheck::Unsigned;
  const store::StoredItem* name = Find(note, SignerItemName);
  if (name == nullptr) return SignatureCheck::Invalid;
  signer->assign(name->Value.begin(), name->Value.end());
  std::vector<unsigned char> publicKey;
  if (!FindSignerKey(dataDir, *signer, &publicKey)) return SignatureCheck::UnknownSigner;
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size());
  if (key == nullptr) return SignatureCheck::UnknownSigner;
  std::vector<unsigned char> message = CanonicalItems(note.Items);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  bool valid = context != nullptr && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
               EVP_DigestVerify(context, signature->Value.data(), signature->Value.size(), message.data(),
                                message.size()) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return valid ? SignatureCheck::Valid : SignatureCheck::Invalid;
}
