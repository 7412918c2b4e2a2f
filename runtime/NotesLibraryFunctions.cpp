// The two functions of the Notes library that are looked up by name at each
// call: the special-note slot and the file summary.
#include <cstdio>

#include "platform/NotesApi.h"
#include "platform/SystemApi.h"
#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

namespace {

// Appended directly to the program directory, with no separator put between them.
constexpr const char* NotesLibraryName = "nnotes.dll";
constexpr uint16_t ViewSlot = 8;

// The library loaded and the function found in it, or a failure status after KVR0059E/KVR0060E.
NotesStatus FindLibraryFunction(ExecEnvironment* env, const char* function, LibraryHandle* library, void** address,
                                int32_t statusNumber) {
  NotesApi& notes = env->Notes();
  char directory[256] = {};
  if (StatusCode(notes.ProgramDirectory(directory, sizeof directory)) != 0) directory[0] = '\0';
  char path[256];
  int length = std::snprintf(path, sizeof path, "%s%s", directory, NotesLibraryName);
  // snprintf returns the length the full path would need, so a path of 256 characters or more is
  // refused as not found and a cut name is never loaded.
  NotesStatus status = length < static_cast<int>(sizeof path) ? notes.LibraryLoad(path, library) : Err::NotFound;
  if (StatusCode(status) != 0) {
    LogMessageF(env, statusNumber, "KVR0059E: Unable to load the Notes API library %s.", NotesLibraryName);
    return status;
  }
  *address = env->System().FindFunction(*library, function);
  // The library is unloaded again when the function is missing, so the caller owes an unload only
  // after a status of 0.
  if (*address == nullptr) {
    LogMessageF(env, statusNumber, "KVR0060E: Unable to find '%s' in library '%s'.", function, NotesLibraryName);
    notes.LibraryUnload(*library);
    return Err::NotFound;
  }
  return 0;
}

}  // namespace

// The function address is good only while the library stays loaded, so the order is find, call,
// unload. The status of the call itself is what is returned.
NotesStatus SetDefaultViewNote(ExecEnvironment* env, DbHandle db, NoteId id) {
  LibraryHandle library = nullptr;
  void* address = nullptr;
  NotesStatus status = FindLibraryFunction(env, "NSFDbSetSpecialNoteID", &library, &address, 0);
  if (StatusCode(status) != 0) return status;
  status = reinterpret_cast<SetSpecialNoteIdFunction>(address)(db, ViewSlot, id);
  env->Notes().LibraryUnload(library);
  return status;
}

// On success the caller owns the summary handle placed in out and has to free it, as
// ReadLastFixupTime does. A failed lookup returns before the call, leaving out as it was.
NotesStatus GetFileSummary(ExecEnvironment* env, DbHandle db, MemHandle* out, int32_t statusNumber) {
  LibraryHandle library = nullptr;
  void* address = nullptr;
  NotesStatus status = FindLibraryFunction(env, "NSFDbFileSummary", &library, &address, statusNumber);
  if (StatusCode(status) != 0) return status;
  status = reinterpret_cast<FileSummaryFunction>(address)(db, 0, out);
  env->Notes().LibraryUnload(library);
  return status;
}
