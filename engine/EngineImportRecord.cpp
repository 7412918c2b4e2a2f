// NotesApi::NoteRecordImport and NoteImportRecord: what a design note
// records of the DXL import that brought it in, kept in three items of the
// engine's own, which the import writes over whatever a DXL gave them:
//   "$DxlDigest"  text: the SHA-256 digest of the DXL, 64 lower-case digits
//   "$DxlSigned"  text: "1" when the note was to be signed, else "0"
//   "$DxlItems"   raw: the digest of the note as it is signed (NoteSignature.h),
//                 taken without "$Signer", "$Signature" and itself
// A note is intact while that digest still matches and, when it was to be
// signed, its signature verifies (an unsigned one must carry none).
#include <openssl/rand.h>

#include <cstring>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"
#include "engine/ImportRecordItems.h"
#include "engine/sign/NoteSignature.h"
#include "engine/sign/SignStatus.h"

namespace {

constexpr const char* DigestItem = ImportDigestItem;
constexpr const char* SignedItem = ImportSignedItem;
constexpr const char* ItemsItem = ImportItemsItem;

const std::vector<std::string>& LeftOutOfItemsDigest() {
  static const std::vector<std::string> names = {SignerItemName, ItemsItem};
  return names;
}

bool IsDigestText(const char* text, size_t length) {
  if (length != DigestTextLength) return false;
  for (size_t i = 0; i < length; ++i)
    if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) return false;
  return true;
}

// The value of a small item of the note, or false when it has none.
bool ItemValue(store::OpenNote& note, const char* name, uint16_t type, std::string* out) {
  store::OpenItem* item = note.Find(name);
  if (item == nullptr || item->Type() != type || note.Load(*item) != 0) return false;
  out->assign(reinterpret_cast<const char*>(item->Value()), item->ValueLength());
  return true;
}

}  // namespace

NotesStatus Engine::NoteRecordImport(NoteHandle handle, const char* digest, bool toBeSigned) {
  store::OpenNote* note = State_->Note(handle);
  if (note == nullptr) return EngineErr::InvalidHandle;
  if (digest == nullptr || !IsDigestText(digest, strlen(digest))) return EngineErr::InvalidArgument;
  if (note->Partial) return EngineErr::PartialNote;
  // The universal ID is in the digest: a new note gets it now, not when it is saved.
  if (store::IsZeroUnid(note->Unid) &&
      RAND_bytes(reinterpret_cast<unsigned char*>(&note->Unid), sizeof(UniversalId)) != 1)
    return SignErr::Crypto;
  note->Replace(DigestItem, ItemType::Text, 0, digest, DigestTextLength);
  note->Replace(SignedItem, ItemType::Text, 0, toBeSigned ? "1" : "0", 1);
  note->Remove(ItemsItem);
  unsigned char items[NoteItemsDigestBytes];
  if (!NoteItemsDigest(note->ToStored(), NoteValues{note->Store.get()}, LeftOutOfItemsDigest(), items))
    return EngineErr::StoreIo;
  note->Replace(ItemsItem, ItemType::Raw, 0, items, sizeof items);
  return 0;
}

NotesStatus Engine::NoteImportRecord(NoteHandle handle, ImportRecord* out) {
  store::OpenNote* note = State_->Note(handle);
  if (note == nullptr) return EngineErr::InvalidHandle;
  if (out == nullptr) return EngineErr::InvalidArgument;
  std::string digest, signedFlag, items;
  if (!ItemValue(*note, DigestItem, ItemType::Text, &digest) || !IsDigestText(digest.data(), digest.size()) ||
      !ItemValue(*note, SignedItem, ItemType::Text, &signedFlag) || (signedFlag != "0" && signedFlag != "1") ||
      !ItemValue(*note, ItemsItem, ItemType::Raw, &items) || items.size() != NoteItemsDigestBytes)
    return Err::NoImportRecord;
  if (note->Partial) return EngineErr::PartialNote;
  store::StoredNote stored = note->ToStored();
  NoteValues values{note->Store.get()};
  unsigned char now[NoteItemsDigestBytes];
  if (!NoteItemsDigest(stored, values, LeftOutOfItemsDigest(), now)) return EngineErr::StoreIo;
  ImportRecord record;
  memcpy(record.Digest, digest.data(), DigestTextLength);
  record.Signed = signedFlag == "1";
  record.Intact = memcmp(now, items.data(), sizeof now) == 0;
  if (record.Intact) {
    std::string signer;
    SignatureCheck check = CheckNoteSignature(DataDirectory(), stored, values, &signer);
    if (check == SignatureCheck::Unreadable) return EngineErr::StoreIo;
    record.Intact = record.Signed ? check == SignatureCheck::Valid : check == SignatureCheck::Unsigned;
  }
  *out = record;
  return 0;
}
