// ACLs: built in memory (an AclBlock) and written whole by AclStore, entries
// in the order they were made. The default entry exists once it is first
// updated (a null name), at that place in the order.
// Update flags: 0x0001 privileges, 0x0002 level, 0x0008 entry flags; a new
// name renames the entry. AclStore's two further arguments are not used.
#include <strings.h>

#include <cstring>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"

namespace {

// Edits an access control list held in memory behind a handle. AclCreate registers an empty block,
// AclAddEntry and AclUpdateEntry look entries up by name and change that block, and AclStore hands
// the whole entry list to a database's store. Edits made after AclStore need another AclStore to
// reach the database. Names compare without regard to case.
constexpr uint16_t UpdatePrivileges = 0x0001;
constexpr uint16_t UpdateLevel = 0x0002;
constexpr uint16_t UpdateFlags = 0x0008;
constexpr uint16_t HighestLevel = 6;  // Manager

// A null name asks for the default entry, which is known by its flag; a real name skips that entry
// even if the text matches. The result points into acl.Entries, so writing through it changes the
// list.
store::AclEntry* FindEntry(AclBlock& acl, const char* name) {
  for (store::AclEntry& e : acl.Entries)
    if (name == nullptr ? e.IsDefault : (!e.IsDefault && strcasecmp(e.Name.c_str(), name) == 0)) return &e;
  return nullptr;
}

bool ValidName(const char* name) { return name != nullptr && name[0] != '\0' && strlen(name) < 256; }

}  // namespace

NotesStatus Engine::AclCreate(MemHandle* acl) {
  if (acl == nullptr) return EngineErr::InvalidArgument;
  *acl = State_->Handles.Add(std::make_unique<AclBlock>());
  return 0;
}

NotesStatus Engine::AclAddEntry(MemHandle handle, const char* name, uint16_t level, const uint8_t privileges[10],
                                uint16_t flags) {
  AclBlock* acl = State_->Handles.Get<AclBlock>(handle);
  if (acl == nullptr) return EngineErr::InvalidHandle;
  if (!ValidName(name) || level > HighestLevel) return EngineErr::InvalidArgument;
  // The default entry's name is refused even while no default entry exists, a clash FindEntry
  // cannot report.
  if (FindEntry(*acl, name) != nullptr || strcasecmp(name, store::DefaultAclEntryName) == 0)
    return Err::AclEntryExists;
  store::AclEntry entry;
  entry.Name = name;
  entry.Level = level;
  entry.Flags = flags;
  if (privileges != nullptr) memcpy(entry.Privileges.data(), privileges, 10);
  acl->Entries.push_back(entry);
  return 0;
}

NotesStatus Engine::AclUpdateEntry(MemHandle handle, const char* name, uint16_t updateFlags, const char* newName,
                                   uint16_t level, const uint8_t privileges[10], uint16_t flags) {
  AclBlock* acl = State_->Handles.Get<AclBlock>(handle);
  if (acl == nullptr) return EngineErr::InvalidHandle;
  // Checked ahead of the lookup, so a bad level cannot leave a newly made default entry behind.
  if ((updateFlags & UpdateLevel) != 0 && level > HighestLevel) return EngineErr::InvalidArgument;
  store::AclEntry* entry = FindEntry(*acl, name);
  if (entry == nullptr) {
    if (name != nullptr) return Err::NotFound;
    store::AclEntry created;
    created.Name = store::DefaultAclEntryName;
    created.IsDefault = true;
    acl->Entries.push_back(created);
    // push_back stored a copy, so the updates below must go to the list's element, not to created.
    entry = &acl->Entries.back();
  }
  if (newName != nullptr && !entry->IsDefault) {
    if (!ValidName(newName)) return EngineErr::InvalidArgument;
    store::AclEntry* other = FindEntry(*acl, newName);
    // Finding the entry itself is allowed, so a rename may change letter case alone, as from anna
    // to Anna. A refused rename returns before any field is written.
    if (other != nullptr && other != entry) return Err::AclEntryExists;
    entry->Name = newName;
  }
  if ((updateFlags & UpdateLevel) != 0) entry->Level = level;
  if ((updateFlags & UpdateFlags) != 0) entry->Flags = flags;
  if ((updateFlags & UpdatePrivileges) != 0 && privileges != nullptr)
    memcpy(entry->Privileges.data(), privileges, 10);
  return 0;
}

NotesStatus Engine::AclStore(DbHandle db, MemHandle handle, uint32_t, uint32_t) {
  DbObject* object = State_->Db(db);
  if (object == nullptr) return EngineErr::InvalidHandle;
  AclBlock* acl = State_->Handles.Get<AclBlock>(handle);
  if (acl == nullptr) return EngineErr::InvalidHandle;
  return object->Store->WriteAcl(acl->Entries);
}
