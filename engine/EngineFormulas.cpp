// Formulas: compiled into the engine's bytecode (engine/formula/), kept in
// memory blocks whose bytes are what a "$Formula" item stores.
#include <cstring>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"
#include "engine/formula/FormulaCompiler.h"
#include "engine/formula/FormulaErrors.h"
#include "engine/formula/FormulaImage.h"

namespace {

// Longer item names than this are refused, as items are named by 255 at most.
constexpr uint16_t MaxItemName = 255;

NotesStatus Decode(MemBlock* block, FormulaImage* out) {
  if (block == nullptr) return EngineErr::InvalidHandle;
  std::string_view bytes(reinterpret_cast<const char*>(block->Bytes.data()), block->Bytes.size());
  return DecodeFormula(bytes, out) ? 0 : FormulaErr::NotAFormula;
}

NotesStatus Store(MemBlock* block, const FormulaImage& image) {
  std::string bytes = EncodeFormula(image);
  if (bytes.empty()) return FormulaErr::TooLong;
  block->Bytes.assign(bytes.begin(), bytes.end());
  return 0;
}

}  // namespace

// A name makes a column formula (its item name); a selection formula has none.
NotesStatus Engine::FormulaCompile(const char* name, uint16_t nameLength, const char* text, uint16_t textLength,
                                   MemHandle* formula, uint16_t* formulaLength, FormulaError* error) {
  if (text == nullptr || formula == nullptr || (name == nullptr && nameLength != 0))
    return EngineErr::InvalidArgument;
  if (nameLength > MaxItemName) return FormulaErr::BadName;
  FormulaImage image;
  FormulaError failure = {};
  if (!CompileFormula(std::string_view(text, textLength), &image.Code, &failure)) {
    if (error != nullptr) *error = failure;
    return failure.Code;
  }
  if (nameLength != 0) image.Name.assign(name, nameLength);
  std::string bytes = EncodeFormula(image);
  if (bytes.empty()) {
    if (error != nullptr) *error = FormulaError{FormulaErr::TooLong, 1, 1, 0, textLength};
    return FormulaErr::TooLong;
  }
  auto block = std::make_unique<MemBlock>(std::vector<unsigned char>(bytes.begin(), bytes.end()));
  if (formulaLength != nullptr) *formulaLength = uint16_t(bytes.size());
  *formula = State_->Handles.Add(std::move(block));
  return 0;
}

// Adds a column that shows the note's own item of that name, unless the
// formula has a column of that name already.
NotesStatus Engine::FormulaAddSummaryItem(MemHandle formula, const char* name, uint16_t nameLength) {
  MemBlock* block = State_->Handles.Get<MemBlock>(formula);
  FormulaImage image;
  NotesStatus status = Decode(block, &image);
  if (status != 0) return status;
  if (name == nullptr || nameLength == 0 || nameLength > MaxItemName) return FormulaErr::BadName;
  std::string item(name, nameLength);
  if (FindFormulaColumn(image, item) != nullptr) return 0;
  image.Columns.push_back({item, std::string()});
  return Store(block, image);
}

// The column formula becomes the code of the selection formula's column of
// its name, which is added when missing.
NotesStatus Engine::FormulaMerge(MemHandle from, MemHandle into) {
  FormulaImage column, selection;
  MemBlock* target = State_->Handles.Get<MemBlock>(into);
  NotesStatus status = Decode(State_->Handles.Get<MemBlock>(from), &column);
  if (status == 0) status = Decode(target, &selection);
  if (status != 0) return status;
  if (column.Name.empty()) return FormulaErr::NoColumnName;
  if (FormulaColumn* existing = FindFormulaColumn(selection, column.Name))
    existing->Code = column.Code;
  else
    selection.Columns.push_back({column.Name, column.Code});
  return Store(target, selection);
}

NotesStatus Engine::FormulaSize(MemHandle formula, uint16_t* size) {
  MemBlock* block = State_->Handles.Get<MemBlock>(formula);
  FormulaImage image;
  NotesStatus status = Decode(block, &image);
  if (status != 0) return status;
  if (size == nullptr) return EngineErr::InvalidArgument;
  *size = uint16_t(block->Bytes.size());
  return 0;
}
