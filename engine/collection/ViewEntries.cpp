/*
 * Turns a view note into a sorted list of entries. BuildViewEntries gets the view's formula by
 * decoding its image or compiling its text, runs it on the documents to select them, and makes the
 * sort key from the first column. The summaries are worked out after the sort, because a column
 * may ask for the entry's place. Formulas read a note's items through NoteFields.
 */
#include "engine/collection/ViewEntries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/formula/FormulaCompiler.h"
#include "engine/formula/FormulaEvaluator.h"
#include "engine/formula/FormulaImage.h"
#include "engine/store/TextList.h"

namespace collection {

namespace {

// Names match without regard to case, and the first match wins. The result points into note, so it
// must not outlive it.
const store::StoredItem* FindItem(const store::StoredNote& note, std::string_view name) {
  std::string folded = FoldCase(name);
  for (const store::StoredItem& item : note.Items)
    if (FoldCase(item.Name) == folded) return &item;
  return nullptr;
}

std::string NumberText(double n) {
  char buffer[64];
  // Fifteen digits hide the rounding of binary fractions: 0.1 gives "0.1" and 3.0 gives "3".
  snprintf(buffer, sizeof buffer, "%.15g", n);
  return buffer;
}

// An item as a formula sees it: a text, the first entry of a text list, or
// a number; anything else reads as "".
FormulaValue ItemValue(const store::StoredItem* item) {
  FormulaValue v;
  if (item == nullptr) return v;
  if (item->Type == ItemType::Text) {
    v.Text.assign(item->Value.begin(), item->Value.end());
  } else if (item->Type == ItemType::TextList) {
    std::vector<std::string> entries;
    if (store::DecodeTextList(item->Value.data(), item->Value.size(), &entries) && !entries.empty())
      v.Text = entries[0];
  } else if (item->Type == ItemType::Number && item->Value.size() == sizeof(double)) {
    // The size check above keeps the copy within the item's bytes, and memcpy needs no alignment
    // of them.
    v.IsNumber = true;
    memcpy(&v.Number, item->Value.data(), sizeof(double));
  }
  return v;
}

// Holds a reference, so the note must outlive the evaluation.
class NoteFields : public FormulaFields {
 public:
  explicit NoteFields(const store::StoredNote& note) : Note_(note) {}
  FormulaValue Field(std::string_view name) override { return ItemValue(FindItem(Note_, name)); }

 private:
  const store::StoredNote& Note_;
};

// The view's formula; false when it has one that is not usable.
bool ViewFormula(const store::StoredNote& view, FormulaImage* out) {
  const store::StoredItem* item = FindItem(view, "$Formula");
  // Leaves Code empty, which BuildViewEntries takes as selecting each document.
  if (item == nullptr) return true;
  std::string_view bytes(reinterpret_cast<const char*>(item->Value.data()), item->Value.size());
  if (DecodeFormula(bytes, out)) return true;
  FormulaError error;
  // Source text compiles into Code alone and adds no columns. Without columns the entries have
  // empty keys and sort by note ID.
  return CompileFormula(bytes, &out->Code, &error);
}

// A column's value for an entry: its formula's result, or (without one) the
// note's item of the column's name. False when there is no such item.
bool ColumnValue(const FormulaColumn& column, const store::StoredNote& note, uint32_t docNumber,
                 store::SummaryItem* out) {
  out->Name = column.Name;
  if (column.Code.empty()) {
    const store::StoredItem* item = FindItem(note, column.Name);
    if (item == nullptr) return false;
    out->Type = item->Type;
    out->Value = item->Value;
    return true;
  }
  NoteFields fields(note);
  // A column formula that fails gives an empty value; the entry and its column stay.
  FormulaOutcome outcome;
  if (EvaluateFormula(column.Code, fields, docNumber, &outcome) != 0) outcome.Value = FormulaValue();
  if (outcome.Value.IsNumber) {
    out->Type = ItemType::Number;
    const auto* b = reinterpret_cast<const unsigned char*>(&outcome.Value.Number);
    out->Value.assign(b, b + sizeof(double));
  } else {
    out->Type = ItemType::Text;
    out->Value.assign(outcome.Value.Text.begin(), outcome.Value.Text.end());
  }
  return true;
}

// Numbers become text here, so 10 sorts before 9.
std::string KeyText(const store::SummaryItem& value) {
  store::StoredItem item;
  item.Type = value.Type;
  item.Value = value.Value;
  FormulaValue v = ItemValue(&item);
  return FoldCase(v.IsNumber ? NumberText(v.Number) : v.Text);
}

struct Candidate {
  Entry Head;
  store::StoredNote Note;
};

}  // namespace

NotesStatus BuildViewEntries(const store::StoredNote& view, store::Database& data, std::vector<Entry>* out) {
  out->clear();
  FormulaImage formula;
  // A formula that cannot be used gives an empty view and status 0, not an error.
  if (!ViewFormula(view, &formula)) return 0;
  std::vector<store::NoteSummary> documents;
  NotesStatus status = data.ListNotes(NoteClass::Document, &documents);
  if (status != 0) return status;

  std::vector<Candidate> selected;
  for (const store::NoteSummary& summary : documents) {
    Candidate c;
    status = data.ReadNote(summary.Id, &c.Note);
    // One document that cannot be read fails the whole build.
    if (status != 0) return status;
    if (!formula.Code.empty()) {
      NoteFields fields(c.Note);
      FormulaOutcome outcome;
      // A document on which the formula fails is left out. The place is passed as 0 because it is
      // not known before the sort.
      if (EvaluateFormula(formula.Code, fields, 0, &outcome) != 0 || !outcome.Selected) continue;
    }
    c.Head.Id = c.Note.Id;
    c.Head.Class = c.Note.Class;
    // The first column is evaluated here with place 0 for the key, and again after the sort with
    // the real place for the summary.
    store::SummaryItem first;
    if (!formula.Columns.empty() && ColumnValue(formula.Columns[0], c.Note, 0, &first)) c.Head.Key = KeyText(first);
    selected.push_back(std::move(c));
  }
  std::stable_sort(selected.begin(), selected.end(), [](const Candidate& a, const Candidate& b) {
    return a.Head.Key != b.Head.Key ? a.Head.Key < b.Head.Key : a.Head.Id < b.Head.Id;
  });
  for (size_t i = 0; i < selected.size(); ++i) {
    Entry e = std::move(selected[i].Head);
    for (const FormulaColumn& column : formula.Columns) {
      // Places count from 1. A column without a value adds nothing, so Summary can be shorter than
      // the list of columns.
      store::SummaryItem value;
      if (ColumnValue(column, selected[i].Note, uint32_t(i + 1), &value)) e.Summary.push_back(std::move(value));
    }
    out->push_back(std::move(e));
  }
  return 0;
}

}  // namespace collection
