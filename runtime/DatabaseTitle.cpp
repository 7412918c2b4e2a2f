// A database's title: in its information buffer and in its icon note.
#include "platform/NotesApi.h"
#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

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
  NoteHandle icon = 0;
  status = notes.NoteOpen(db, SpecialNote::Icon, 0, &icon);
  if (StatusCode(status) != 0) {
    LogMessageF(env, 0, "KVR0047E: Unable to open the Db Icon note to modify the title.");
    LogStatusText(env, status);
    return 0;
  }
  status = notes.ItemSetText(icon, "$TITLE", title, 0xFFFF);
  if (StatusCode(status) != 0) {
    LogMessageF(env, 0, "KVR0048E: Unable to update the Db title in the Icon note.");
    LogStatusText(env, status);
    notes.NoteClose(icon);
    return 0;
  }
  // The title completes the database's creation. A mark that cannot be
  // removed only lets a later creating run complete the database once more.
  notes.ItemDelete(icon, CreationIncompleteItem);
  if (KeepsItsSignature(env, icon)) {
    status = notes.NoteSign(icon);
    if (StatusCode(status) != 0) {
      LogMessageF(env, 0, "KVR0052E: Unable to sign the Db Icon note after modifying the title.");
      LogStatusText(env, status);
      notes.NoteClose(icon);
      return 0;
    }
  }
  status = notes.NoteUpdate(icon, 1);
  if (StatusCode(status) != 0) {
    LogMessageF(env, 0, "KVR0049E: Unable to update the Db Icon note to modify the title.");
    LogStatusText(env, status);
    notes.NoteClose(icon);
    return 0;
  }
  notes.NoteClose(icon);
  return 1;
}

int SetDatabaseTitle(ExecEnvironment* env, const char* title) {
  return SetDatabaseTitle(env, env->RepositoryDatabase, title);
}
