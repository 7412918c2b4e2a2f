/*
 * Keeps values back to back in one file, each found again through a ValueExtent of offset, length
 * and checksum. A writer calls StartAppending with the committed end, then Append for each value,
 * then Sync to make them durable. Load and Check both run through Read, which opens the file on
 * first use and verifies the checksum. Reading and writing share Fd_, which OpenForWriting
 * replaces with a writable descriptor.
 */
#include "engine/store/ValueFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "engine/EngineErrors.h"
#include "engine/store/Crc32c.h"
#include "engine/store/PrivateFiles.h"

namespace store {

namespace {

// Offset 8, length 8 and checksum 4 bytes, as EncodeExtent lays them out.
constexpr size_t ExtentBytes = 20;
constexpr size_t PieceBytes = 1u << 20;

void PutWord(RecordBytes* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

uint64_t GetWord(const unsigned char* p, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

NotesStatus StatusOfWriteError(int error) {
  if (error == ENOSPC || error == EDQUOT) return EngineErr::DiskFull;
  if (error == EROFS) return EngineErr::ReadOnly;
  if (error == EACCES || error == EPERM) return EngineErr::AccessDenied;
  return EngineErr::StoreIo;
}

bool IsRegular(int fd, uint64_t* size) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

}  // namespace

RecordBytes EncodeExtent(const ValueExtent& extent) {
  RecordBytes out;
  out.reserve(ExtentBytes);
  PutWord(&out, extent.Offset, 8);
  PutWord(&out, extent.Length, 8);
  PutWord(&out, extent.Checksum, 4);
  return out;
}

bool DecodeExtent(const RecordBytes& bytes, uint64_t end, ValueExtent* out) {
  if (bytes.size() != ExtentBytes) return false;
  // The offset is tested before end - Offset is computed, so the subtraction cannot wrap, and no
  // sum is formed that could overflow. With end 100, offset 90 and length 20, 20 > 10 refuses the
  // extent.
  ValueExtent extent;
  extent.Offset = GetWord(bytes.data(), 8);
  extent.Length = GetWord(bytes.data() + 8, 8);
  extent.Checksum = static_cast<uint32_t>(GetWord(bytes.data() + 16, 4));
  // A value's length is an item's: it fits in 32 bits.
  if (extent.Length > 0xFFFFFFFFu || extent.Offset > end || extent.Length > end - extent.Offset) return false;
  *out = extent;
  return true;
}

ValueFile::~ValueFile() {
  if (Fd_ >= 0) close(Fd_);
}

NotesStatus ValueFile::OpenForWriting() {
  if (Writable_) return 0;
  // Asked before the open, since afterwards the name exists either way.
  const bool existed = access(Path_.c_str(), F_OK) == 0;
  int fd = OpenPrivateFile(Path_);
  if (fd < 0) return errno == ELOOP ? EngineErr::Corrupt : StatusOfWriteError(errno);
  // The file's name must outlast a crash as the values synced into it do.
  if (!existed) SyncDirectoryOf(Path_);
  // The earlier descriptor goes only once the new one is open, so a failed open leaves reading as
  // it was.
  if (Fd_ >= 0) close(Fd_);
  Fd_ = fd;
  Writable_ = true;
  return 0;
}

NotesStatus ValueFile::StartAppending(uint64_t committedEnd) {
  NotesStatus status = OpenForWriting();
  if (status != 0) return status;
  uint64_t size = 0;
  // Bytes past the committed end belong to no committed value and are cut off; a shorter file has
  // lost committed ones. With committedEnd 1000, a file of 1500 is cut to 1000 and one of 900 is
  // Corrupt.
  if (!IsRegular(Fd_, &size) || size < committedEnd) return EngineErr::Corrupt;
  if (size > committedEnd && ftruncate(Fd_, static_cast<off_t>(committedEnd)) != 0)
    return StatusOfWriteError(errno);
  End_ = committedEnd;
  return 0;
}

// End_ advances only after the whole value is written. After a failure it still marks the old end,
// so the next Append overwrites the partial bytes, and *out is unchanged.
NotesStatus ValueFile::Append(const unsigned char* bytes, size_t length, ValueExtent* out) {
  ValueExtent extent;
  extent.Offset = End_;
  extent.Length = length;
  extent.Checksum = Crc32c(bytes, length);
  for (size_t done = 0; done < length;) {
    ssize_t n = pwrite(Fd_, bytes + done, length - done, static_cast<off_t>(End_ + done));
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a full disk; retrying it could loop forever.
    if (n <= 0) return StatusOfWriteError(n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
  End_ += length;
  Unsynced_ = Unsynced_ || length > 0;
  *out = extent;
  return 0;
}

NotesStatus ValueFile::Sync() {
  if (!Unsynced_) return 0;
  if (fdatasync(Fd_) != 0) return StatusOfWriteError(errno);
  Unsynced_ = false;
  return 0;
}

NotesStatus ValueFile::OpenForReading() {
  if (Fd_ >= 0) return 0;
  Fd_ = open(Path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // With O_NOFOLLOW, a symbolic link at the path fails with ELOOP and is reported as Corrupt.
  if (Fd_ < 0) return errno == ELOOP ? EngineErr::Corrupt : EngineErr::StoreIo;
  uint64_t size = 0;
  if (!IsRegular(Fd_, &size)) {
    close(Fd_);
    // Reset so that the destructor does not close the number again and a later read retries the
    // open.
    Fd_ = -1;
    return EngineErr::Corrupt;
  }
  return 0;
}

// Pieces reach the callback before the checksum is known, so a caller must not rely on them until
// this returns 0.
NotesStatus ValueFile::Read(const ValueExtent& extent,
                            const std::function<void(const unsigned char*, size_t)>& piece) {
  if (extent.Length == 0) return extent.Checksum == 0 ? 0 : EngineErr::Corrupt;
  NotesStatus status = OpenForReading();
  if (status != 0) return status;
  std::vector<unsigned char> buffer(static_cast<size_t>(std::min<uint64_t>(extent.Length, PieceBytes)));
  uint32_t crc = 0;
  for (uint64_t at = 0; at < extent.Length;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(extent.Length - at, buffer.size()));
    ssize_t n = pread(Fd_, buffer.data(), want, static_cast<off_t>(extent.Offset + at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return EngineErr::StoreIo;
    // The file ended inside the extent.
    if (n == 0) return EngineErr::Corrupt;
    // Passing the previous crc on makes the result that of the whole value, however the reads
    // split it.
    crc = Crc32c(buffer.data(), static_cast<size_t>(n), crc);
    piece(buffer.data(), static_cast<size_t>(n));
    at += static_cast<uint64_t>(n);
  }
  return crc == extent.Checksum ? 0 : EngineErr::Corrupt;
}

NotesStatus ValueFile::Load(const ValueExtent& extent, std::vector<unsigned char>* out) {
  // Gathered aside, so *out changes only when the checksum has matched.
  std::vector<unsigned char> value;
  value.reserve(static_cast<size_t>(extent.Length));
  NotesStatus status =
      Read(extent, [&value](const unsigned char* p, size_t n) { value.insert(value.end(), p, p + n); });
  if (status == 0) *out = std::move(value);
  return status;
}

NotesStatus ValueFile::Check(const ValueExtent& extent) {
  return Read(extent, [](const unsigned char*, size_t) {});
}

bool ValueFile::Release(const ValueExtent& extent) {
  // fallocate rejects a length of zero, and an empty value holds no space to give back.
  if (extent.Length == 0) return true;
  if (OpenForWriting() != 0) return false;
  // Frees the blocks but keeps the file's size, so the offsets of other extents and the committed
  // end still hold; the released range then reads as zeros.
  return fallocate(Fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(extent.Offset),
                   static_cast<off_t>(extent.Length)) == 0;
}

}  // namespace store
