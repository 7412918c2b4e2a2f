// The DXL importer family: importers are handles of their own; the import
// itself is engine/dxl/DxlImporter.
#include <cstring>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"
#include "engine/dxl/DxlImporter.h"
#include "engine/dxl/DxlStatus.h"

// The importer goes into the same handle table as databases and memory blocks and stays there
// until DXLDeleteImporter.
NotesStatus Engine::DXLCreateImporter(ImporterHandle* out) {
  if (out == nullptr) return EngineErr::InvalidArgument;
  *out = State_->Handles.Add(std::make_unique<DxlImporter>());
  return 0;
}

NotesStatus Engine::DXLSetImporterProperty(ImporterHandle importer, uint32_t property, int32_t value) {
  DxlImporter* object = State_->Handles.Get<DxlImporter>(importer);
  if (object == nullptr) return EngineErr::InvalidHandle;
  return object->SetProperty(property, value);
}

// Only the result log and the input digest can be read back; any other property gives
// DxlErr::Property.
NotesStatus Engine::DXLGetImporterProperty(ImporterHandle importer, uint32_t property, MemHandle* out) {
  DxlImporter* object = State_->Handles.Get<DxlImporter>(importer);
  if (object == nullptr) return EngineErr::InvalidHandle;
  if (out == nullptr) return EngineErr::InvalidArgument;
  if (property != ImporterProperty::ResultLog && property != ImporterProperty::InputDigest) return DxlErr::Property;
  // A copy of the text with its terminating zero, which the caller frees.
  const std::string& text = property == ImporterProperty::ResultLog ? object->Log().Text() : object->InputDigest();
  auto block = std::make_unique<MemBlock>(std::vector<unsigned char>(text.begin(), text.end()));
  // The text "abc" becomes a block of 4 bytes, and an empty text still gives a block of one zero
  // byte, so the caller can read it as a C string in either case.
  block->Bytes.push_back(0);
  block->Type = MemTypeProgram;
  *out = State_->Handles.Add(std::move(block));
  return 0;
}

// Both handles are looked up before the import starts, so a bad one fails before any input is
// read. The callback is passed on unchecked, together with its context.
NotesStatus Engine::DXLImport(ImporterHandle importer, DxlReadCallback read, DbHandle db, void* context) {
  DxlImporter* object = State_->Handles.Get<DxlImporter>(importer);
  DbObject* database = State_->Db(db);
  if (object == nullptr || database == nullptr) return EngineErr::InvalidHandle;
  return object->Import(read, context, *State_, *database->Store);
}

// False also answers an invalid handle, so it does not by itself show that an import went well.
bool Engine::DXLImporterLoggedError(ImporterHandle importer) {
  DxlImporter* object = State_->Handles.Get<DxlImporter>(importer);
  return object != nullptr && object->LoggedError();
}

// The typed lookup keeps a handle of another kind, such as a database, from being removed here.
NotesStatus Engine::DXLDeleteImporter(ImporterHandle importer) {
  if (State_->Handles.Get<DxlImporter>(importer) == nullptr) return EngineErr::InvalidHandle;
  State_->Handles.Remove(importer);
  return 0;
}
