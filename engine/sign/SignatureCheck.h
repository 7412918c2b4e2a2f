// What checking a note's signature finds (NoteSignature.h checks it).
#pragma once

enum class SignatureCheck {
  Unsigned,          // no "$Signature" item
  Valid,             // verifies with the signer's recorded public key
  ValidEarlierForm,  // verifies, in the earlier form that covers the items alone
  Invalid,           // does not verify: the note changed since it was signed, or the data is damaged
  UnknownSigner,     // no public key is recorded for the signer
  Unreadable,        // a value could not be read from the store
};
