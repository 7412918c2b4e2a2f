// The digest steps of an element's update: the digest of the DXL the
// import read (which the importer takes as the read callback hands it the
// bytes, so no copy of the DXL is ever held), its check against the
// manifest, the record of the import in the note, and the test that tells
// an update run that a note is still what an import of the same DXL made.
#include "design/ElementDigest.h"

#include <cstring>

#include "design/DesignManager.h"
#include "platform/NotesApi.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

namespace {

constexpr uint16_t UpdateForce = 1;

bool HexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool ReadDigestValue(const char* value, size_t length, char out[ElementDigestLength + 1]) {
  if (length != ElementDigestLength) return false;
  for (size_t i = 0; i < length; ++i)
    if (!HexDigit(value[i])) return false;
  for (size_t i = 0; i < length; ++i)
    out[i] = (value[i] >= 'A' && value[i] <= 'F') ? static_cast<char>(value[i] - 'A' + 'a') : value[i];
  out[length] = '\0';
  return true;
}

bool DesignManager::SigningAsked(const DesignElement* element) const {
  return Environment_->Settings->SignElements != 0 || (element->Options & ElementOptionSign) != 0;
}

int DesignManager::CheckImportedDigest(DesignElement* element) {
  NotesApi& notes = Environment_->Notes();
  ImportedDigest_[0] = '\0';
  MemHandle block = 0;
  NotesStatus status = notes.DXLGetImporterProperty(Importer_, ImporterProperty::InputDigest, &block);
  const auto* text = StatusCode(status) == 0 ? static_cast<const char*>(notes.MemLock(block)) : nullptr;
  const bool read = text != nullptr && notes.MemSize(block) > ElementDigestLength &&
                    ReadDigestValue(text, strnlen(text, ElementDigestLength + 1), ImportedDigest_);
  if (text != nullptr) notes.MemUnlock(block);
  if (StatusCode(status) == 0) notes.MemFree(block);
  if (!read) {
    LogMessageF(Environment_, 0, "KVR5634E: Unable to get the digest of the DXL of Design Element '%s'.",
                element->Name);
    if (StatusCode(status) != 0) LogStatusText(Environment_, status);
    return 0;
  }
  if (element->Sha256[0] != '\0' && strcmp(element->Sha256, ImportedDigest_) != 0) {
    LogMessageF(Environment_, 0,
                "KVR5626E: The DXL of Design Element '%s' does not match its SHA256 digest: expected %s, received %s.",
                element->Name, element->Sha256, ImportedDigest_);
    return 0;
  }
  return 1;
}

int DesignManager::RecordImport(NoteId id, DesignElement* element, DbHandle database) {
  NotesApi& notes = Environment_->Notes();
  NoteHandle note = 0;
  NotesStatus status = notes.NoteOpen(database, id, 0, &note);
  if (StatusCode(status) == 0) {
    const bool sign = SigningAsked(element);
    status = notes.NoteRecordImport(note, ImportedDigest_, sign);
    // The record changes the note: a signature asked for is made again over it.
    if (StatusCode(status) == 0 && sign) status = notes.NoteSign(note);
    if (StatusCode(status) == 0) status = notes.NoteUpdate(note, UpdateForce);
    NotesStatus closed = notes.NoteClose(note);
    if (StatusCode(status) == 0) status = closed;
  }
  if (StatusCode(status) == 0) return 1;
  LogMessageF(Environment_, 0, "KVR5632E: Unable to record the import of Design Element '%s' (Note ID: 0x%.4X).",
              element->Name, id);
  LogStatusText(Environment_, status);
  return 0;
}

int DesignManager::ElementUnchanged(DesignElement* element, DbHandle database, NoteId id, bool* unchanged) {
  NotesApi& notes = Environment_->Notes();
  *unchanged = false;
  NoteHandle note = 0;
  NotesStatus status = notes.NoteOpen(database, id, 0, &note);
  ImportRecord record;
  bool recorded = false;
  if (StatusCode(status) == 0) {
    status = notes.NoteImportRecord(note, &record);
    // A note imported before digests were recorded is replaced as before.
    recorded = StatusCode(status) == 0;
    NotesStatus closed = notes.NoteClose(note);
    if (recorded || StatusCode(status) == Err::NoImportRecord) status = closed;
  }
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0,
                "KVR5558E: Unable to read the import record of Design Element '%s' (Note ID: 0x%.4X).",
                element->Name, id);
    LogStatusText(Environment_, status);
    return 0;
  }
  if (!recorded) return 1;
  *unchanged = record.Intact && record.Signed == SigningAsked(element) && strcmp(record.Digest, element->Sha256) == 0;
  return 1;
}
