// The great values of a database file, kept beside it in FILE-values
// rather than in its pages: SQLite writes a value into its log and again
// into the file at the checkpoint, and reads it back between; here it is
// written once. Values are only appended, each at the end the last
// committed transaction left, and synced before the transaction that names
// them commits; a row names its value by an extent (ValueExtent), whose
// checksum every read is checked against. Bytes past the committed end (a
// transaction rolled back or killed) are cut off at the next append.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/store/StoreRecords.h"
#include "platform/NotesTypes.h"

namespace store {

// Where a value lies in the values file, and its CRC-32C.
struct ValueExtent {
  uint64_t Offset = 0;
  uint64_t Length = 0;
  uint32_t Checksum = 0;
  uint64_t End() const { return Offset + Length; }
};

// Offset, length (8 bytes each), checksum (4), least significant byte first:
// what an item's row holds in place of a value kept outside.
RecordBytes EncodeExtent(const ValueExtent& extent);
// False when bytes is no extent or names bytes past end, the end that the
// file's committed rows may name.
bool DecodeExtent(const RecordBytes& bytes, uint64_t end, ValueExtent* out);

// The values file of the database file at path (path + "-values"). Opened
// when first needed: for reading by a reader, for appending by a writer.
// Not for use by two threads at once.
class ValueFile {
 public:
  explicit ValueFile(const std::string& databaseFile) : Path_(databaseFile + "-values") {}
  ~ValueFile();
  ValueFile(const ValueFile&) = delete;
  ValueFile& operator=(const ValueFile&) = delete;

  // Makes ready to append at committedEnd, cutting off what lies past it;
  // made (0600) when missing. EngineErr::Corrupt when the file is shorter
  // than committedEnd (bytes that committed rows name are gone), or is not
  // a regular file.
  NotesStatus StartAppending(uint64_t committedEnd);
  // Appends bytes at the end; *out says where.
  NotesStatus Append(const unsigned char* bytes, size_t length, ValueExtent* out);
  // The end after the appends since StartAppending.
  uint64_t End() const { return End_; }
  // Makes the appended bytes durable; nothing to do when none were.
  NotesStatus Sync();

  // Hands the value to piece in pieces of at most 1 MiB, in order, then
  // checks it: EngineErr::Corrupt when the file does not hold what the
  // extent says (short, or another checksum), EngineErr::StoreIo when it
  // cannot be read (missing included).
  NotesStatus Read(const ValueExtent& extent, const std::function<void(const unsigned char*, size_t)>& piece);
  // The whole value, checked.
  NotesStatus Load(const ValueExtent& extent, std::vector<unsigned char>* out);
  // Checks the value without keeping it: what Read would say.
  NotesStatus Check(const ValueExtent& extent);
  // Gives the extent's space back to the file system; the file keeps its
  // length. False when it cannot (no such file system call, or the file
  // cannot be written).
  bool Release(const ValueExtent& extent);

 private:
  NotesStatus OpenForReading();
  NotesStatus OpenForWriting();

  std::string Path_;
  int Fd_ = -1;
  bool Writable_ = false;
  uint64_t End_ = 0;
  bool Unsynced_ = false;
};

}  // namespace store
