// Making sure the database has a default view: keep the one it has, mark its
// first view, or create an untitled view of every document with one column
// of document numbers.
#include <cstring>

#include "design/DesignManager.h"
#include "platform/NotesApi.h"
#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

namespace {

// The view's one column.
constexpr char ColumnItemName[] = "$0";
// This one byte and the two bytes of "$0" make up the 3 added to formatSize in CreateDefaultView.
// Changing the length of either text means changing that sum too.
constexpr char ColumnTitle[] = "#";
constexpr char ColumnFormula[] = "@DocNumber";
constexpr char SelectionFormula[] = "@All";

constexpr uint32_t DefaultFont = 0x0A000101;
constexpr uint32_t PlainFont = 0x0A000001;

}  // namespace

// Tries the cheapest remedy first and stops at the first that applies. Failures are logged and not
// returned, so the caller cannot tell whether the database ended up with a default view.
void DesignManager::EnsureDefaultView(DbHandle database) {
  NotesApi& notes = Environment_->Notes();
  CollectionHandle view = 0;
  NotesStatus status = notes.CollectionOpen(database, database, SpecialNote::DefaultView, 0, &view);
  if (StatusCode(status) == 0) {
    notes.CollectionClose(view);
    return;
  }
  // Only these two codes mean that there is no default view. Any other error ends the attempt,
  // because a view may exist that merely could not be opened, and marking or creating another
  // would then be wrong.
  if (StatusCode(status) != Err::NoteMissing && StatusCode(status) != Err::NotFound) {
    LogMessageF(Environment_, 0, "KVR5650E: Failed to open the default view in the database.");
    LogStatusText(Environment_, status);
    return;
  }

  NoteId first = FindFirstView(database);
  // FindFirstView gives 0 both when there are no views and when its lookup failed, so a new view
  // is created in either case.
  if (first == 0) {
    CreateDefaultView(database);
    return;
  }
  status = SetDefaultViewNote(Environment_, database, first);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5665E: Failed to mark Note ID: 0x%.4X as the default view note in the database.",
                first);
    LogStatusText(Environment_, status);
  }
}

// Returns the first view note in the ID table, or 0 when there is none or the search failed; only
// a failure is logged.
NoteId DesignManager::FindFirstView(DbHandle database) {
  NotesApi& notes = Environment_->Notes();
  TimeDate since;
  // A wildcard time sets no lower limit, so views of any age are listed.
  notes.WildcardTime(&since);
  MemHandle table = 0;
  NotesStatus status = notes.IdTableOfClass(database, &since, NoteClass::View, &table);
  if (StatusCode(status) == Err::NoMoreIds) return 0;
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5651E: Failed to get the NoteIDs of view notes in the database.");
    LogStatusText(Environment_, status);
    return 0;
  }
  NoteId first = 0;
  // The true argument asks for the first entry of the table. Whatever a failed scan left in the
  // variable is set back to 0, and the table is freed on both paths.
  if (!notes.IdTableScan(table, true, &first)) {
    first = 0;
    LogMessageF(Environment_, 0, "KVR5652E: Failed to get the NoteID of the first view note in the database.");
  }
  notes.MemFree(table);
  return first;
}

// Builds the view note in memory and stores it at the very end, so a failure on the way leaves no
// partial view in the database. The column formula is needed twice: merged into the selection
// formula for $Formula, and as raw bytes inside $ViewFormat. Returns 1 when the note was stored,
// otherwise 0.
int DesignManager::CreateDefaultView(DbHandle database) {
  NotesApi& notes = Environment_->Notes();
  NoteHandle note = 0;
  MemHandle selection = 0;
  MemHandle column = 0;
  // Every failure below closes the note and frees the formulas held then.
  auto fail = [&](NotesStatus status) {
    // A zero status means that the caller has already logged the error, as the two compile
    // failures do. Zero handles count as not held, which is why each one is set back to 0 once it
    // is freed.
    if (status != 0) LogStatusText(Environment_, status);
    if (column != 0) notes.MemFree(column);
    if (selection != 0) notes.MemFree(selection);
    if (note != 0) notes.NoteClose(note);
    return 0;
  };
  // A failed compile reports twice: the status of the call, and this record with the position and
  // code of the error inside the formula text.
  auto logFormulaError = [&](const FormulaError& error) {
    LogMessageF(Environment_, 0, "KVR5656E: Formula error is at Line: %i, Column: %i, Offset: %i, Length: %i.",
                error.Line, error.Column, error.Offset, error.Length);
    LogStatusText(Environment_, error.Code);
  };

  NotesStatus status = notes.NoteCreate(database, &note);
  if (StatusCode(status) != 0) {
    // Keeps the cleanup from closing a handle that the failed call may have written.
    note = 0;
    LogMessageF(Environment_, 0, "KVR5653E: Unable to create a default view note in the database.");
    return fail(status);
  }
  uint16_t noteClass = NoteClass::View | NoteClass::DefaultBit;
  notes.NoteSetInfo(note, NoteField::Class, &noteClass);

  status = notes.ItemSetText(note, "$TITLE", "", 0xFFFF);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5654E: Unable to write the default view title.");
    return fail(status);
  }

  uint16_t selectionLength = 0;
  FormulaError error = {};
  // The selection formula belongs to no item, hence the null name; the column formula further down
  // is compiled under its item name.
  status = notes.FormulaCompile(nullptr, 0, SelectionFormula, uint16_t(strlen(SelectionFormula)), &selection,
                                &selectionLength, &error);
  if (StatusCode(status) != 0) {
    selection = 0;
    LogMessageF(Environment_, 0, "KVR5655E: Failed to compile the default view selection formula.");
    LogStatusText(Environment_, status);
    logFormulaError(error);
    return fail(0);
  }

  uint16_t columnLength = 0;
  error = {};
  status = notes.FormulaCompile(ColumnItemName, uint16_t(strlen(ColumnItemName)), ColumnFormula,
                                uint16_t(strlen(ColumnFormula)), &column, &columnLength, &error);
  if (StatusCode(status) != 0) {
    column = 0;
    LogMessageF(Environment_, 0, "KVR5657E: Failed to compile the default view column formula.");
    LogStatusText(Environment_, status);
    logFormulaError(error);
    return fail(0);
  }

  // Names the column's item in the selection formula before the merge, so that the view's formula
  // covers the value shown in the column.
  status = notes.FormulaAddSummaryItem(selection, ColumnItemName, uint16_t(strlen(ColumnItemName)));
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5658E: Unable to add summary item '%s' to the default view note.",
                ColumnItemName);
    return fail(status);
  }

  // Merges the first formula into the second. The column formula stays allocated, since its own
  // bytes are still to be copied into the view format.
  status = notes.FormulaMerge(column, selection);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5659E: Unable to merge the formula for '%s' into the default view formula.",
                ColumnItemName);
    return fail(status);
  }

  uint16_t mergedSize = 0;
  // The merge changes the selection formula, so its size is asked for again; the length from the
  // compile describes the formula before the merge.
  status = notes.FormulaSize(selection, &mergedSize);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5660E: Unable to get the size of the merged default view selection formula.");
    return fail(status);
  }

  status = notes.ItemAppend(note, ItemFlagSummary, "$Formula", ItemType::Formula, notes.MemLock(selection),
                            mergedSize);
  // Unlocked before the status is tested, so the success and failure paths both free an unlocked
  // block.
  notes.MemUnlock(selection);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5661E: Unable to append the Formula item (%i bytes) to the default view note.",
                mergedSize);
    return fail(status);
  }
  notes.MemFree(selection);
  // Without this reset, any later failure would free the selection formula a second time.
  selection = 0;

  // The sum is kept in 16 bits, as the view format's own lengths are.
  uint16_t formatSize = uint16_t(notes.OdsLength(OdsType::ViewTableFormat3) +
                                 notes.OdsLength(OdsType::ViewColumnFormat2) +
                                 notes.OdsLength(OdsType::ViewTableFormat2) +
                                 notes.OdsLength(OdsType::ViewColumnFormat) +
                                 notes.OdsLength(OdsType::ViewTableFormat) + columnLength + 3);
  MemHandle format = 0;
  // This block is unknown to the fail helper. A failed allocation leaves nothing to free, and from
  // here to the MemFree below there must be no early return.
  status = notes.MemAlloc(MemTypeProgram, formatSize, &format);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5662E: Failed to allocate a %i byte buffer for the default view VIEWFORMAT.",
                formatSize);
    return fail(status);
  }

  auto* start = static_cast<unsigned char*>(notes.MemLock(format));
  // Clears the whole buffer first, so any byte that the writes below do not reach is stored as
  // zero.
  memset(start, 0, formatSize);
  void* cursor = start;

  ViewTableFormat table = {};
  table.FormatVersion = 1;
  table.ColumnCount = 1;
  table.ViewFlags = 2;
  // Each OdsWrite stores one structure in its on-disk form and moves the cursor behind it. The
  // order is part of the format: table, column, the column's texts, then the later table and
  // column extensions.
  notes.OdsWrite(&cursor, OdsType::ViewTableFormat, &table, 1);

  ViewColumnFormat columnFormat = {};
  columnFormat.Signature = 0x4356;
  // The texts follow without terminators, so these three sizes are the only way to split them: 2
  // bytes of name, 1 of title, then columnLength bytes of formula.
  columnFormat.ItemNameSize = uint16_t(strlen(ColumnItemName));
  columnFormat.TitleSize = uint16_t(strlen(ColumnTitle));
  columnFormat.FormulaSize = columnLength;
  columnFormat.DisplayWidth = 80;
  columnFormat.Font = DefaultFont;
  notes.OdsWrite(&cursor, OdsType::ViewColumnFormat, &columnFormat, 1);

  // The packed texts are copied by hand through a byte pointer, which does not move the cursor; it
  // is set behind them before the next structure is written.
  auto* bytes = static_cast<unsigned char*>(cursor);
  memcpy(bytes, ColumnItemName, strlen(ColumnItemName));
  bytes += strlen(ColumnItemName);
  memcpy(bytes, ColumnTitle, strlen(ColumnTitle));
  bytes += strlen(ColumnTitle);
  memcpy(bytes, notes.MemLock(column), columnLength);
  notes.MemUnlock(column);
  bytes += columnLength;
  notes.MemFree(column);
  column = 0;
  cursor = bytes;

  ViewTableFormat2 table2 = {};
  // The length comes from the on-disk size and not from sizeof, since padding can make the
  // structure in memory larger.
  table2.Length = notes.OdsLength(OdsType::ViewTableFormat2);
  table2.BackgroundColor = 1;
  table2.TitleFont = DefaultFont;
  table2.UnreadFont = PlainFont;
  table2.TotalsFont = PlainFont;
  table2.Signature = 0x2BAD;
  notes.OdsWrite(&cursor, OdsType::ViewTableFormat2, &table2, 1);

  ViewColumnFormat2 column2 = {};
  column2.Signature = 0x4357;
  column2.HeaderFont = PlainFont;
  column2.ColumnColorFlags = 8;
  column2.HeaderFontColorFlags = 8;
  notes.OdsWrite(&cursor, OdsType::ViewColumnFormat2, &column2, 1);

  ViewTableFormat3 table3 = {};
  table3.Length = notes.OdsLength(OdsType::ViewTableFormat3);
  notes.OdsWrite(&cursor, OdsType::ViewTableFormat3, &table3, 1);

  // Takes the start of the buffer, as the cursor is at its end by now. The block must stay locked
  // for this call and is released before the status is tested.
  status = notes.ItemAppend(note, ItemFlagSummary, "$ViewFormat", ItemType::ViewFormat, start, formatSize);
  notes.MemUnlock(format);
  notes.MemFree(format);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5663E: Unable to append the Viewformat item (%i bytes) to the default view note.",
                formatSize);
    return fail(status);
  }

  // Only this call puts the note into the database. Both formulas have been freed by now, so the
  // note is all that is left to close.
  status = notes.NoteUpdate(note, 1);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5664E: Unable to write the default view note to the database.");
    return fail(status);
  }
  notes.NoteClose(note);
  return 1;
}
