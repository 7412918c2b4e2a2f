/*
 * Answers Notes API calls from memory, so code written against that API can run without a Notes
 * runtime. Databases are records keyed by path; DbCreate adds one, DbOpen hands out a handle to
 * it, and later calls go from handle to path to record. Memory blocks, databases and notes draw
 * their handles from one counter, and an access control list is a memory block with an entry list
 * beside it. Most other calls return plain fields or record what they were given, such as console
 * lines and start counts.
 */
#include "tests/support/FakeNotesApi.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The value of a name's component, or the whole component when it has no "X=".
std::string ComponentValue(const std::string& part) {
  size_t equals = part.find('=');
  return equals == std::string::npos ? part : part.substr(equals + 1);
}

// Empty components are kept, so the result has at least one part, even for an empty name;
// CanonicalizeName relies on this when it takes the first.
std::vector<std::string> SplitName(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t slash = name.find('/', start);
    parts.push_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

// The size must leave room for the terminating zero, which length doesn't count: five characters
// need a size of 6 and report 5. Text that doesn't fit is refused whole, with out and length
// untouched.
NotesStatus CopyOut(const std::string& text, char* out, size_t size, uint16_t* length) {
  if (text.size() + 1 > size) return 0x0101;
  std::memcpy(out, text.c_str(), text.size() + 1);
  if (length != nullptr) *length = static_cast<uint16_t>(text.size());
  return 0;
}

}  // namespace

NotesStatus FakeNotesApi::RuntimeStart(int, char**) {
  Started = true;
  ++StartCount;
  return 0;
}

void FakeNotesApi::RuntimeTerminate() {
  Started = false;
  ++TerminateCount;
}

bool FakeNotesApi::ReadSetting(const char* name, char* out, size_t size) {
  auto found = Settings.find(name);
  if (found == Settings.end()) return false;
  // A value longer than the buffer is cut to fit and still counts as found.
  std::snprintf(out, size, "%s", found->second.c_str());
  return true;
}

void FakeNotesApi::CurrentTime(TimeDate* out) {
  // Each call advances the low word under a fixed high word, so successive times differ and
  // TimeCompare puts them in call order.
  out->Words[0] = ++Clock_;
  out->Words[1] = 0x00250000;
}

void FakeNotesApi::WildcardTime(TimeDate* out) {
  out->Words[0] = 0;
  out->Words[1] = 0;
}

NotesStatus FakeNotesApi::UserName(char* out, size_t size) { return CopyOut(User, out, size, nullptr); }

// Drops the label of each component: "CN=a/OU=b/O=c" becomes "a/b/c".
NotesStatus FakeNotesApi::AbbreviateName(const char* name, char* out, size_t size, uint16_t* length) {
  std::string result;
  for (const std::string& part : SplitName(name)) {
    if (!result.empty()) result += '/';
    result += ComponentValue(part);
  }
  return CopyOut(result, out, size, length);
}

NotesStatus FakeNotesApi::CanonicalizeName(const char* name, char* out, size_t size, uint16_t* length) {
  std::vector<std::string> parts = SplitName(name);
  // A name of one component, or one that has a label anywhere, is passed through unchanged.
  if (parts.size() == 1 || std::strchr(name, '=') != nullptr) return CopyOut(name, out, size, length);
  std::string result = "CN=" + parts.front();
  // The last component becomes the organization and those between it and the first become units:
  // "a/b/c" gives "CN=a/OU=b/O=c", while "a/b" gives "CN=a/O=b".
  for (size_t i = 1; i < parts.size(); ++i) result += (i + 1 == parts.size() ? "/O=" : "/OU=") + parts[i];
  return CopyOut(result, out, size, length);
}

NotesStatus FakeNotesApi::ConsoleLine(const char* text, int32_t) {
  ConsoleLines.emplace_back(text);
  return 0;
}

// The reply is a new block that stays allocated until the caller passes it to MemFree.
NotesStatus FakeNotesApi::ConsoleCommand(const char*, const char* command, MemHandle* reply) {
  *reply = NewTextBlock(std::string("Command accepted: ") + command);
  return 0;
}

NotesStatus FakeNotesApi::ServerLatency(const char*, uint32_t, ServerLatencyInfo* out) {
  *out = Latency;
  return 0;
}

NotesStatus FakeNotesApi::MemAlloc(uint16_t, uint32_t size, MemHandle* out) {
  Blocks_[NextBlock_].assign(size, 0);
  *out = NextBlock_++;
  return 0;
}

// The handle stays the same, but the bytes may move, so a pointer from an earlier MemLock must be
// fetched again. Added bytes are zero.
NotesStatus FakeNotesApi::MemRealloc(MemHandle block, uint32_t size) {
  auto found = Blocks_.find(block);
  if (found == Blocks_.end()) return InvalidHandle;
  found->second.resize(size);
  return 0;
}

// Gives a pointer straight into the block's storage, so there is no lock to count and MemUnlock
// has nothing to do. The pointer holds until the block is resized or freed.
void* FakeNotesApi::MemLock(MemHandle block) {
  auto found = Blocks_.find(block);
  return found == Blocks_.end() ? nullptr : found->second.data();
}

void FakeNotesApi::MemUnlock(MemHandle) {}

uint32_t FakeNotesApi::MemSize(MemHandle block) {
  auto found = Blocks_.find(block);
  return found == Blocks_.end() ? 0 : static_cast<uint32_t>(found->second.size());
}

NotesStatus FakeNotesApi::MemFree(MemHandle block) {
  // An access control list shares its handle with a block, so its entries go too; for other blocks
  // this erases nothing.
  Acls_.erase(block);
  return Blocks_.erase(block) == 1 ? 0 : InvalidHandle;
}

uint16_t FakeNotesApi::ErrorText(NotesStatus code, char* out, size_t size) {
  if (StatusCode(code) == 0) return 0;
  int length = std::snprintf(out, size, "Error text of 0x%04X", StatusCode(code));
  return static_cast<uint16_t>(length);
}

// Joins server and file with "!!", as in "srv!!a.nsf"; an empty server leaves the bare file name.
// NetPathSplit undoes this.
NotesStatus FakeNotesApi::NetPathBuild(const char*, const char* server, const char* file, char* out, size_t size) {
  std::string path = server[0] == '\0' ? std::string(file) : std::string(server) + "!!" + file;
  return CopyOut(path, out, size, nullptr);
}

NotesStatus FakeNotesApi::NetPathSplit(const char* path, char* server, size_t serverSize, char* file,
                                       size_t fileSize) {
  std::string text = path;
  size_t bang = text.find("!!");
  std::string serverPart = bang == std::string::npos ? "" : text.substr(0, bang);
  std::string filePart = bang == std::string::npos ? text : text.substr(bang + 2);
  NotesStatus status = CopyOut(serverPart, server, serverSize, nullptr);
  return status != 0 ? status : CopyOut(filePart, file, fileSize, nullptr);
}

// Reads a table with its entry count at byte 2, then a pair of 16-bit lengths (name, value) per
// entry, then the names and values packed in the same order. With two entries the data starts at
// byte 12. The name match is exact, including case.
bool FakeNotesApi::SummaryLocate(const void* summary, const char* name, uint16_t* type, const void** value,
                                 uint16_t* valueLength) {
  const unsigned char* bytes = static_cast<const unsigned char*>(summary);
  uint16_t count;
  std::memcpy(&count, bytes + 2, 2);
  const unsigned char* lengths = bytes + 4;
  const unsigned char* data = lengths + 4 * count;
  size_t wanted = std::strlen(name);
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t nameLength, length;
    // The fields are copied out with memcpy because packed data gives no guarantee of alignment.
    std::memcpy(&nameLength, lengths + 4 * i, 2);
    std::memcpy(&length, lengths + 4 * i + 2, 2);
    if (nameLength == wanted && std::memcmp(data, name, wanted) == 0) {
      // A value begins with its two-byte type, which its length includes. For a name of 4 and a
      // value of 6 bytes, the type is at data + 4, the content at data + 6 with length 4, and the
      // next entry at data + 10.
      std::memcpy(type, data + nameLength, 2);
      *value = data + nameLength + 2;
      *valueLength = static_cast<uint16_t>(length - 2);
      return true;
    }
    data += nameLength + length;
  }
  return false;
}

void FakeNotesApi::InternationalSettings(IntlFormat* out) { std::memset(out, 0, sizeof *out); }

NotesStatus FakeNotesApi::TimeToText(const IntlFormat*, const TimeTextFormat*, const TimeDate* time, char* out,
                                     uint16_t size, uint16_t* length) {
  // The formats are ignored; the high word comes first, so words 5 and 0x00250000 give
  // "00250000:00000005".
  int written = std::snprintf(out, size, "%08X:%08X", static_cast<unsigned>(time->Words[1]),
                              static_cast<unsigned>(time->Words[0]));
  *length = static_cast<uint16_t>(written);
  return 0;
}

int FakeNotesApi::TimeCompare(const TimeDate* a, const TimeDate* b) {
  // Word 1 is the more significant, so word 0 decides only when the first words are equal.
  for (int word : {1, 0}) {
    if (a->Words[word] != b->Words[word]) return a->Words[word] < b->Words[word] ? -1 : 1;
  }
  return 0;
}

// The terminating zero is part of the block, so MemSize gives one more than the text's length.
MemHandle FakeNotesApi::NewTextBlock(const std::string& text) {
  Blocks_[NextBlock_].assign(text.begin(), text.end());
  Blocks_[NextBlock_].push_back(0);
  return NextBlock_++;
}

// Handles opened on one path reach the same record, so a change through one is seen through the
// others. Null means the handle isn't open.
FakeDatabase* FakeNotesApi::Open(DbHandle db) {
  auto found = OpenDbs_.find(db);
  return found == OpenDbs_.end() ? nullptr : &Databases[found->second];
}

// Creates the record but opens no handle; DbOpen must follow. An existing database is left as it
// is.
NotesStatus FakeNotesApi::DbCreate(const char* path, uint16_t, bool, uint16_t, uint8_t, int64_t) {
  if (Databases.count(path) != 0) return Err::FileExists;
  Databases[path].CreationIncomplete = true;
  return 0;
}

NotesStatus FakeNotesApi::NoteOpen(DbHandle db, NoteId id, uint16_t, NoteHandle* out) {
  auto open = OpenDbs_.find(db);
  if (open == OpenDbs_.end()) return InvalidHandle;
  if (id != SpecialNote::Icon) return Unsupported;
  // Only the icon note can be opened. Its handle remembers the database's path, not the database
  // handle, so it still works after DbClose.
  OpenIcons_[NextBlock_] = open->second;
  *out = NextBlock_++;
  return 0;
}

NotesStatus FakeNotesApi::NoteClose(NoteHandle note) { return OpenIcons_.erase(note) == 1 ? 0 : Unsupported; }

// The status alone tells whether the item is present; the output parameters are never filled. Only
// the creation mark can be found, and only while the database's flag is set.
NotesStatus FakeNotesApi::ItemInfo(NoteHandle note, const char* name, BlockId*, uint16_t*, BlockId*, uint32_t*) {
  auto icon = OpenIcons_.find(note);
  if (icon == OpenIcons_.end()) return Unsupported;
  return std::string(name) == CreationIncompleteItem && Databases[icon->second].CreationIncomplete ? 0 : Unsupported;
}

NotesStatus FakeNotesApi::DbOpen(const char* path, DbHandle* out) {
  if (Databases.count(path) == 0) return NoSuchFile;
  OpenDbs_[NextBlock_] = path;
  *out = NextBlock_++;
  return 0;
}

NotesStatus FakeNotesApi::DbClose(DbHandle db) { return OpenDbs_.erase(db) == 1 ? 0 : InvalidHandle; }

NotesStatus FakeNotesApi::DbInfoGet(DbHandle db, char info[128]) {
  FakeDatabase* database = Open(db);
  if (database == nullptr) return InvalidHandle;
  std::memcpy(info, database->Info, sizeof database->Info);
  return 0;
}

// Replaces the whole buffer whichever field is named, and changes only the caller's copy;
// DbInfoSet must follow to store it.
void FakeNotesApi::DbInfoModify(char info[128], uint16_t, const char* text) { std::snprintf(info, 128, "%s", text); }

NotesStatus FakeNotesApi::DbInfoSet(DbHandle db, const char info[128]) {
  FakeDatabase* database = Open(db);
  if (database == nullptr) return InvalidHandle;
  std::memcpy(database->Info, info, sizeof database->Info);
  return 0;
}

NotesStatus FakeNotesApi::DbVersionRecord(DbHandle db, VersionRecord* out) {
  FakeDatabase* database = Open(db);
  if (database == nullptr) return InvalidHandle;
  *out = database->Version;
  return 0;
}

NotesStatus FakeNotesApi::DbBuildNumber(DbHandle db, uint16_t* build) {
  FakeDatabase* database = Open(db);
  if (database == nullptr) return InvalidHandle;
  *build = database->Build;
  return 0;
}

NotesStatus FakeNotesApi::ProgramDirectory(char* out, size_t size) { return CopyOut("/notes/", out, size, nullptr); }

NotesStatus FakeNotesApi::LibraryLoad(const char* path, LibraryHandle* out) {
  // The one path that loads is the ProgramDirectory result followed by "nnotes.dll"; only
  // successful loads are counted.
  if (std::strcmp(path, "/notes/nnotes.dll") != 0) return NoSuchFile;
  ++LoadedLibraries;
  *out = this;
  return 0;
}

NotesStatus FakeNotesApi::AclCreate(MemHandle* acl) {
  // The one-byte block exists to supply the handle; the entries live in Acls_ under the same
  // number until MemFree.
  NotesStatus status = MemAlloc(MemTypeProgram, 1, acl);
  if (status == 0) Acls_[*acl];
  return status;
}

NotesStatus FakeNotesApi::AclAddEntry(MemHandle acl, const char* name, uint16_t level, const uint8_t*,
                                      uint16_t flags) {
  auto found = Acls_.find(acl);
  if (found == Acls_.end()) return InvalidHandle;
  for (const FakeAclEntry& entry : found->second) {
    // Names are compared without regard to case, so "Admin" and "ADMIN" count as one entry.
    if (strcasecmp(entry.Name.c_str(), name) == 0) return Err::AclEntryExists;
  }
  found->second.push_back(FakeAclEntry{name, level, flags});
  return 0;
}

NotesStatus FakeNotesApi::AclUpdateEntry(MemHandle acl, const char* name, uint16_t, const char* newName,
                                         uint16_t level, const uint8_t*, uint16_t flags) {
  auto found = Acls_.find(acl);
  if (found == Acls_.end()) return InvalidHandle;
  // A null name means the default entry, which is stored under the empty name.
  std::string wanted = name == nullptr ? "" : name;
  for (FakeAclEntry& entry : found->second) {
    if (strcasecmp(entry.Name.c_str(), wanted.c_str()) != 0) continue;
    // A null newName keeps the present name; level and flags are overwritten in either case.
    if (newName != nullptr) entry.Name = newName;
    entry.Level = level;
    entry.Flags = flags;
    return 0;
  }
  // The default entry is always there, made on its first update.
  if (name != nullptr) return Err::NotFound;
  found->second.push_back(FakeAclEntry{"", level, flags});
  return 0;
}

NotesStatus FakeNotesApi::AclStore(DbHandle db, MemHandle acl, uint32_t, uint32_t) {
  FakeDatabase* database = Open(db);
  auto found = Acls_.find(acl);
  if (database == nullptr || found == Acls_.end()) return InvalidHandle;
  // The database gets a copy, so later edits to the list need another AclStore, and the caller
  // still has to free the list.
  database->Acl = found->second;
  return 0;
}
