// NotesApi::NoteSign: signs an open note with the runtime user's ID (see
// engine/sign/NoteSignature.h for what is signed and where it is kept).
#include <openssl/rand.h>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"
#include "engine/sign/NoteSignature.h"
#include "engine/sign/SignStatus.h"
#include "engine/sign/UserKey.h"

NotesStatus Engine::NoteSign(NoteHandle handle) {
  store::OpenNote* note = State_->Note(handle);
  if (note == nullptr) return EngineErr::InvalidHandle;
  // A signature over part of a note would claim what the signer never saw.
  if (note->Partial) return EngineErr::PartialNote;
  char user[512] = "";
  NotesStatus status = UserName(user, sizeof(user));
  if (status != 0) return status;
  if (user[0] == '\0') return SignErr::NoUser;
  PkeyPtr key;
  status = LoadUserKey(State_->DataDir, &key);
  if (status != 0) return status;

  // The universal ID is signed: a new note gets it now, not when it is saved.
  if (store::IsZeroUnid(note->Unid) &&
      RAND_bytes(reinterpret_cast<unsigned char*>(&note->Unid), sizeof(UniversalId)) != 1)
    return SignErr::Crypto;
  std::string signer = user;
  note->Replace(SignerItemName, ItemType::Text, 0, signer.data(), signer.size());
  std::vector<unsigned char> signature;
  if (!SignNote(key.get(), note->ToStored(), NoteValues{note->Store.get()}, &signature)) return SignErr::Crypto;
  note->Replace(SignatureItemName, ItemType::Raw, 0, signature.data(), signature.size());
  return 0;
}
