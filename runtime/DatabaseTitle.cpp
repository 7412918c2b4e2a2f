// A database's title: in its information buffer and in its icon note.
#include "platform/NotesApi.h"
#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"
#include "runtime/NotesHandles.h"

namespace {
constexpr uint16_t TitlePart = 0;

// A signature covers every item of the note, the title included: a signed
// icon note is signed again once its title has changed, or it would no
// longer verify.
bool KeepsItsSignature(ExecEnvironment* env, NoteHandle icon) {
  if (env->Settings != nullptr && env->Settings->SignElements) return true;
  BlockId item = {}, value = {};
  uint16_t type = 0;
  uint32_t length = 0;
  return StatusCode(env->Notes().ItemInfo(icon, "$Signature", &item, &type, &value, &length)) == 0;
}
}  // namespace

int SetDatabaseTitle(ExecEnvironment* env, DbHandle db, const char* title) {
  NotesApi& notes = env->Notes();
  char info[128] = {};
  NotesStatus status = notes.DbInfoGet(db, info);
  if (StatusCode(status) != 0) {
    LogMessageF(env, 0, "KVR0045E: Unable to get the current database information buffer.");
    LogStatusText(env, status);
    return 0;
  }
  notes.DbInfoModify(info, TitlePart, title);
  status = notes.DbInfoSet(db, info);
  if (StatusCode(status) != 0) {
    LogMessageF(env, 0, "KVR0046E: Unable to set the current database information buffer.");
    LogStatusText(env, status);
    return 0;
  }
  NoteHandle opened = 0;
  status = notes.NoteOpen(db, SpecialNote::Icon, 0, &opened);
  if (StatusCode(status) != 0) {
    LogMessageF(env, 0, "KVR0047E: Unable to open the Db Icon note to modify the title.");
    LogStatusText(env, status);
    return 0;
  }
  NoteOwner icon(notes, opened);
  status = notes.ItemSetText(icon.Get(), "$TITLE", title, 0xFFFF);
  if (StatusCode(status) != 0) {
    LogMessageF(env, 0, "KVR0048E: Unable to update the Db title in the Icon note.");
    LogStatusText(env, status);
    return 0;
  }
  // The title completes the database's creation. A mark that cannot be
  // removed only lets a later creating run complete the database once more.
  notes.ItemDelete(icon.Get(), CreationIncompleteItem);
  if (KeepsItsSignature(env, icon.Get())) {
    status = notes.NoteSign(icon.Get());
    if (StatusCode(status) != 0) {
      LogMessageF(env, 0, "KVR0052E: Unable to sign the Db Icon note after modifying the title.");
      LogStatusText(env, status);
      return 0;
    }
  }
  status = notes.NoteUpdate(icon.Get(), 1);
  if (StatusCode(status) != 0) {
    LogMessageF(env, 0, "KVR0049E: Unable to update the Db Icon note to modify the title.");
    LogStatusText(env, status);
    return 0;
  }
  return 1;
}

int SetDatabaseTitle(ExecEnvironment* env, const char* title) {
  return SetDatabaseTitle(env, env->RepositoryDatabase, title);
}
