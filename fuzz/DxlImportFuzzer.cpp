// The DXL importer over arbitrary documents, read through the callback in
// pieces of varying sizes, into one database made once per process. Each
// input is imported inside a transaction that is rolled back, so that the
// database does not grow, and must leave no handle open.
//
// Input: one byte of importer settings, four bytes seeding the piece sizes,
// one byte choosing their bound, then the document.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/Engine.h"
#include "fuzz/FuzzInput.h"

namespace {

struct ImportTarget {
  Engine Notes;
  DbHandle Db = 0;
};

std::string& DataDirectory() {
  static std::string* path = new std::string;
  return *path;
}

void RemoveDataDirectory() {
  std::error_code ignored;
  if (!DataDirectory().empty()) std::filesystem::remove_all(DataDirectory(), ignored);
}

ImportTarget* MakeTarget() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tesseld-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return nullptr;
  DataDirectory() = pattern;
  std::atexit(RemoveDataDirectory);
  setenv("NOTESDATA", pattern.c_str(), 1);
  auto* target = new ImportTarget;
  if (target->Notes.RuntimeStart(0, nullptr) != 0 || target->Notes.DbCreate("fuzz.nsf", 0xFF01, false, 0, 0, 0) != 0 ||
      target->Notes.DbOpen("fuzz.nsf", &target->Db) != 0) {
    std::fprintf(stderr, "dxl_import: the database could not be made\n");
    std::abort();
  }
  return target;
}

ImportTarget& Target() {
  static ImportTarget* target = MakeTarget();
  return *target;
}

struct PieceReader {
  const uint8_t* Data;
  size_t Size;
  size_t Offset;
  PieceSizes Pieces;
  static uint32_t Read(unsigned char* buffer, uint32_t length, void* context) {
    auto* self = static_cast<PieceReader*>(context);
    size_t n = self->Pieces.Next();
    if (n > length) n = length;
    if (n > self->Size - self->Offset) n = self->Size - self->Offset;
    for (size_t i = 0; i < n; ++i) buffer[i] = self->Data[self->Offset + i];
    self->Offset += n;
    return static_cast<uint32_t>(n);
  }
};

constexpr uint32_t LargestPieces[] = {1, 7, 64, 4096, 65536, 1u << 20};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Target();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImportTarget& target = Target();
  Engine& notes = target.Notes;
  FuzzInput input(data, size);
  uint8_t settings = input.TakeByte();
  uint32_t seed = input.TakeWord();
  uint32_t largest = LargestPieces[input.TakeByte() % (sizeof LargestPieces / sizeof LargestPieces[0])];
  size_t handlesBefore = notes.OpenHandleCount();

  if (notes.TransactionBegin(target.Db) != 0) __builtin_trap();
  ImporterHandle importer = 0;
  if (notes.DXLCreateImporter(&importer) != 0) __builtin_trap();
  static constexpr int32_t DesignModes[] = {0, 1, 6, 6};
  notes.DXLSetImporterProperty(importer, 2, DesignModes[settings & 3]);
  notes.DXLSetImporterProperty(importer, 5, (settings >> 2) & 1);
  notes.DXLSetImporterProperty(importer, 6, (settings >> 3) & 1);
  notes.DXLSetImporterProperty(importer, 8, (settings >> 4) & 1);
  notes.DXLSetImporterProperty(importer, 9, (settings >> 5) & 1);

  PieceReader reader{input.Rest(), input.RestSize(), 0, PieceSizes(seed, largest)};
  notes.DXLImport(importer, &PieceReader::Read, target.Db, &reader);
  MemHandle log = 0;
  if (notes.DXLGetImporterProperty(importer, 11, &log) != 0) __builtin_trap();
  notes.MemFree(log);
  if (notes.DXLDeleteImporter(importer) != 0) __builtin_trap();
  if (notes.TransactionRollback(target.Db) != 0) __builtin_trap();
  if (notes.OpenHandleCount() != handlesBefore || notes.OpenTransactionCount() != 0) __builtin_trap();
  return 0;
}
