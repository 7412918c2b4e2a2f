// The default view: kept when there is one, the first view marked when there
// is none, and a new untitled view made when the database has no view at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/design/DesignTestBed.h"

namespace {

using Lines = std::vector<std::string>;

// Asks the real engine, not the fault injector, so a lookup neither meets an injected failure nor
// adds to the call counts. The result is 0 when there is no default view or the query fails.
NoteId DefaultViewOf(DesignTestBed& bed) {
  NoteId id = 0;
  if (bed.RealEngine->DbSpecialNoteId(bed.Db, NoteClass::View, &id) != 0) return 0;
  return id;
}

TEST(DefaultViewTest, DatabaseWithADefaultViewIsLeftAlone) {
  DesignTestBed bed;
  NoteId view = bed.AddDesignNote({NoteClass::View | NoteClass::DefaultBit, "All"});
  size_t notes = bed.ListNotes().size();
  bed.Mark();
  bed.Manager->EnsureDefaultView(bed.Db);
  EXPECT_EQ(bed.Lines(), Lines{});
  EXPECT_EQ(DefaultViewOf(bed), view);
  EXPECT_EQ(bed.ListNotes().size(), notes);
}

TEST(DefaultViewTest, FirstViewIsMarkedWhenThereIsNoDefault) {
  DesignTestBed bed;
  NoteId first = bed.AddDesignNote({NoteClass::View, "By Date"});
  // A second view makes the choice visible: the mark has to go to the view added first.
  bed.AddDesignNote({NoteClass::View, "By Name"});
  size_t notes = bed.ListNotes().size();
  bed.Mark();
  bed.Manager->EnsureDefaultView(bed.Db);
  EXPECT_EQ(bed.Lines(), Lines{});
  EXPECT_EQ(DefaultViewOf(bed), first);
  EXPECT_EQ(bed.ListNotes().size(), notes) << "no view is created";
}

TEST(DefaultViewTest, DatabaseWithoutViewsGetsANewDefaultView) {
  DesignTestBed bed;
  bed.AddDesignNote({NoteClass::Form, "Main"});
  bed.Mark();
  bed.Manager->EnsureDefaultView(bed.Db);
  EXPECT_EQ(bed.Lines(), Lines{});

  NoteId view = DefaultViewOf(bed);
  ASSERT_NE(view, 0u);
  // A single note has to carry both bits, the view class and the default mark.
  EXPECT_EQ(bed.ClassOf(view), NoteClass::View | NoteClass::DefaultBit);
  EXPECT_EQ(bed.TitleOf(view), "");

  std::vector<unsigned char> formula, format;
  uint16_t formulaType = 0, formatType = 0;
  ASSERT_TRUE(bed.ItemValue(view, "$Formula", &formula, &formulaType));
  ASSERT_TRUE(bed.ItemValue(view, "$ViewFormat", &format, &formatType));
  EXPECT_EQ(formulaType, ItemType::Formula);
  EXPECT_EQ(formatType, ItemType::ViewFormat);

  // The view format: the five structures, the column's name, title and
  // compiled formula, and nothing else.
  NotesApi& notes = *bed.RealEngine;
  MemHandle column = 0;
  uint16_t columnLength = 0;
  FormulaError error = {};
  // Compiles the column's formula once more just to learn its length, which depends on the engine.
  // The arguments 2 and 10 are the lengths of the two texts. The caller owns the returned memory,
  // so it is freed at once.
  ASSERT_EQ(notes.FormulaCompile("$0", 2, "@DocNumber", 10, &column, &columnLength, &error), 0);
  notes.MemFree(column);
  size_t tableLength = notes.OdsLength(OdsType::ViewTableFormat);
  size_t columnFormatLength = notes.OdsLength(OdsType::ViewColumnFormat);
  // The final 3 bytes are the column's name "$0" and its title "#", stored without terminators.
  size_t expected = notes.OdsLength(OdsType::ViewTableFormat3) + notes.OdsLength(OdsType::ViewColumnFormat2) +
                    notes.OdsLength(OdsType::ViewTableFormat2) + columnFormatLength + tableLength +
                    columnLength + 3;
  ASSERT_EQ(format.size(), expected);
  // The names follow the first table format and the column format. The compiled formula comes
  // next, and then the second table format.
  size_t names = tableLength + columnFormatLength;
  EXPECT_EQ(std::string(format.begin() + names, format.begin() + names + 3), "$0#");
  // The table format counts one column; the second table format carries its signature.
  EXPECT_EQ(format[0], 1);
  // Puts a 16-bit number together with its low byte first, so the bytes 1 and 0 give 1.
  EXPECT_EQ(format[2] | format[3] << 8, 1);
  size_t table2 = names + 3 + columnLength;
  // Read in the same byte order, so 0xAD has to come before 0x2B.
  EXPECT_EQ(format[table2 + 22] | format[table2 + 23] << 8, 0x2BAD);
}

TEST(DefaultViewTest, OtherFailureToOpenTheDefaultViewCreatesNothing) {
  DesignTestBed bed;
  size_t notes = bed.ListNotes().size();
  // This database has no view either, but a status other than "not found" doesn't prove that. The
  // manager has to report it and must not create a view.
  bed.Notes->FailCall(NotesOp::CollectionOpen, 1, 0x0107);
  bed.Mark();
  bed.Manager->EnsureDefaultView(bed.Db);
  EXPECT_EQ(bed.Lines(), (Lines{"KVR5650E: Failed to open the default view in the database.",
                                bed.StatusLine(0x0107)}));
  EXPECT_EQ(bed.ListNotes().size(), notes);
  EXPECT_EQ(DefaultViewOf(bed), 0u);
}

TEST(DefaultViewTest, FailureToMarkTheFirstViewIsReported) {
  DesignTestBed bed;
  NoteId first = bed.AddDesignNote({NoteClass::View, "By Date"});
  // Marking the view needs a function from the Notes library, so a failed load stops it. The
  // library's own line comes first, then the manager's line with the note, then the status.
  bed.Notes->FailCall(NotesOp::LibraryLoad, 1, 0x0107);
  bed.Mark();
  bed.Manager->EnsureDefaultView(bed.Db);
  char line[128];
  // "%.4X" pads to at least four digits, so an id of 294 is printed as 0x0126.
  snprintf(line, sizeof line, "KVR5665E: Failed to mark Note ID: 0x%.4X as the default view note in the database.",
           first);
  EXPECT_EQ(bed.Lines(), (Lines{"KVR0059E: Unable to load the Notes API library nnotes.dll.", line,
                                bed.StatusLine(0x0107)}));
}

}  // namespace
