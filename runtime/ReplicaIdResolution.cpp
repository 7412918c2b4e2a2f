// Finding a database's path on a server by its replica ID, through the
// server's catalog view "($ReplicaID)".
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/NotesApi.h"
#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"
#include "runtime/NotesHandles.h"

namespace {

// Passed to the key lookup in ResolveReplicaId, which places the scan at its first entry.
constexpr uint16_t FindEqualKey = 0x0800;
constexpr uint16_t NavigateNext = 1;
constexpr uint32_t ReturnSummary = 0x8000;

// One catalog entry's summary buffer, locked while the scan looks at it.
struct CatalogEntry {
  NotesApi& Notes;
  MemHandle Buffer;
  const void* Summary;
  // There is no destructor, so each way out of a scan step has to call this once. Pointers
  // returned by LocateItem lead into the buffer and are dead afterwards.
  void Release() {
    Notes.MemUnlock(Buffer);
    Notes.MemFree(Buffer);
  }
};

// The item's value, or nullptr after KVR0147E (or KVR0148E for a value that
// is not text when text is wanted) and the dump of the entry.
const void* LocateItem(ExecEnvironment* env, const CatalogEntry& entry, uint32_t entryLength, const char* item,
                       bool text, uint16_t* length, int32_t statusNumber) {
  uint16_t type = 0;
  const void* value = nullptr;
  if (!env->Notes().SummaryLocate(entry.Summary, item, &type, &value, length)) {
    LogMessageF(env, statusNumber,
                "KVR0147E: Unable to locate the '%s' item in the summary buffer of a database catalog entry.", item);
  } else if (text && type != ItemType::Text) {
    LogMessageF(env, statusNumber,
                "KVR0148E: Item '%s' in the summary buffer of a database catalog entry is an unexpected type %i.", item,
                static_cast<int>(type));
  } else {
    return value;
  }
  // Both failures end up here, so the dump shows what the entry really held.
  LogHexDump(env, entry.Summary, static_cast<int32_t>(entryLength), statusNumber);
  return nullptr;
}

// The value carries a length and need not end in a null byte, so the length is tested first: 3
// characters against a prefix of 5 fail without a comparison. Case is ignored.
bool StartsWith(const char* value, uint16_t length, const char* prefix) {
  size_t wanted = std::strlen(prefix);
  return length >= wanted && strncasecmp(value, prefix, wanted) == 0;
}

// Scans the view from the entry found: 1 with the path of the first entry on the server.
int ScanCatalog(ExecEnvironment* env, CollectionHandle collection, CollectionPosition position,
                const char* replicaId, const char* commonName, int32_t statusNumber, char outPath[256]) {
  NotesApi& notes = env->Notes();
  // The first read skips nothing and so returns the entry the lookup found; later reads step one
  // entry on. The position is passed by address and carries the scan from read to read.
  for (uint32_t skip = 0;; skip = 1) {
    MemHandle buffer = 0;
    uint32_t bufferLength = 0, returned = 0;
    NotesStatus status = notes.CollectionRead(collection, &position, NavigateNext, skip, NavigateNext, 1,
                                              ReturnSummary, &buffer, &bufferLength, &returned);
    if (StatusCode(status) != 0) {
      LogMessageF(env, statusNumber,
                  "KVR0146E: An error was encountered while reading the Replica ID view in the database catalog.");
      LogStatusText(env, status, statusNumber);
      return 0;
    }
    // No buffer means there is nothing to examine and nothing to release. The scan ends without a
    // message.
    if (buffer == 0) return 0;
    CatalogEntry entry{notes, buffer, notes.MemLock(buffer)};
    uint16_t items = 0;
    // The item count is the second 16-bit word of the summary. It is copied out, which avoids
    // relying on the alignment of the buffer.
    if (returned != 0 && entry.Summary != nullptr) std::memcpy(&items, static_cast<const char*>(entry.Summary) + 2, 2);
    // An entry with a single item ends the scan just as an empty read does.
    if (returned == 0 || entry.Summary == nullptr || items == 1) {
      entry.Release();
      return 0;
    }
    uint16_t length = 0;
    auto value = static_cast<const char*>(LocateItem(env, entry, bufferLength, "$6", true, &length, statusNumber));
    if (value == nullptr) {
      entry.Release();
      return 0;
    }
    // Item "$6" is compared with the replica ID. A mismatch moves on to the next entry, while a
    // missing item gives up the whole scan.
    if (!StartsWith(value, length, replicaId)) {
      entry.Release();
      continue;
    }
    value = static_cast<const char*>(LocateItem(env, entry, bufferLength, "$5", true, &length, statusNumber));
    if (value == nullptr) {
      entry.Release();
      return 0;
    }
    // The replica ID fits, but "$5" names another server, so the search goes on for a replica on
    // the wanted one.
    if (!StartsWith(value, length, commonName)) {
      entry.Release();
      continue;
    }
    const void* pathValue = LocateItem(env, entry, bufferLength, "Pathname", false, &length, statusNumber);
    if (pathValue == nullptr) {
      entry.Release();
      return 0;
    }
    // At most 255 bytes are copied, which leaves room for the terminator in the 256-byte result.
    size_t copied = length < 255 ? length : 255;
    std::memcpy(outPath, pathValue, copied);
    outPath[copied] = '\0';
    entry.Release();
    return 1;
  }
}

}  // namespace

int ResolveReplicaId(ExecEnvironment* env, const char* server, const char* replicaId, int32_t statusNumber,
                     char outPath[256]) {
  NotesApi& notes = env->Notes();
  DatabaseOwner catalog(notes, OpenDatabase(env, server, "catalog.nsf", statusNumber));
  if (catalog.Get() == 0) return 0;

  NoteId view = 0;
  NotesStatus status = notes.DesignFindNote(catalog.Get(), "($ReplicaID)", NoteClass::View, &view);
  if (StatusCode(status) != 0) {
    LogMessageF(env, statusNumber, "KVR0142E: Unable to locate the '%s' view in the database catalog.", "($ReplicaID)");
    LogStatusText(env, status, statusNumber);
    return 0;
  }
  CollectionHandle opened = 0;
  status = notes.CollectionOpen(catalog.Get(), catalog.Get(), view, 0, &opened);
  if (StatusCode(status) != 0) {
    LogMessageF(env, statusNumber, "KVR0143E: Unable to open the '%s' view in the database catalog.",
                "Databases by _Replica ID");
    LogStatusText(env, status, statusNumber);
    return 0;
  }
  CollectionOwner collection(notes, opened);

  int found = 0;
  CollectionPosition position = {};
  uint32_t matches = 0;
  status = notes.CollectionFindByKey(collection.Get(), replicaId, FindEqualKey, &position, &matches);
  if (StatusCode(status) == Err::NotFound) {
    LogMessageF(env, statusNumber, "KVR0144E: Replica ID: '%s' does not exist in the database catalog on '%s'.",
                replicaId, server);
  } else if (StatusCode(status) != 0) {
    LogMessageF(env, statusNumber, "KVR0145E: Lookup for Replica ID: '%s' in the database catalog on '%s' failed.",
                replicaId, server);
    LogStatusText(env, status, statusNumber);
  } else {
    char commonName[257];
    bool named = true;
    if (server[0] == '\0' || strcasecmp(server, "LOCAL") == 0) {
      std::snprintf(commonName, sizeof commonName, "%s", env->CommonUserName);
    } else {
      uint16_t length = 0;
      status = notes.AbbreviateName(server, commonName, sizeof commonName, &length);
      if (StatusCode(status) != 0) {
        LogMessageF(env, statusNumber, "KVR0249E: Unable to abbreviate server name '%s'.", server);
        LogStatusText(env, status, statusNumber);
        named = false;
      } else {
        commonName[length < sizeof commonName ? length : sizeof commonName - 1] = '\0';
        commonName[std::strcspn(commonName, "/")] = '\0';
      }
    }
    if (named) found = ScanCatalog(env, collection.Get(), position, replicaId, commonName, statusNumber, outPath);
  }
  return found;
}
