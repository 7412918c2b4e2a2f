// Hostile conditions of the database store against the real programs: notes
// too great for an in-memory journal, two elements of one run that carry one
// universal ID, a creating run that did not complete, a full disk and a
// read-only file system, two runs on one database, and readers beside a run.
// Each ends with a message that names what happened, and loses nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/hostile/HostileBed.h"
#include "tests/hostile/HostileLines.h"
#include "tests/support/ProgramRun.h"

namespace {

using Lines = std::vector<std::string>;


// These texts are compared as whole lines, so a change of version or build number has to be made
// here too.
const char* const Starting = "Quorvane (Tesseld) Version: 2.1.0 Build 59 is starting.";
const char* const Completed = "Quorvane (Tesseld) Version: 2.1.0 Build 59 has completed normally.";
const char* const Incomplete =
    "QMB0035E: Errors were experienced while loading designs, database design is incomplete.";
// The last line expected of runs that end before their design phase because the database could not
// be opened or created.
const char* const NotStarted = "QMB0030S: Unable to start program execution.";

// Finds the text anywhere within a single line, whereas ExpectInOrder wants whole equal lines. It
// therefore suits message codes that must not occur; with no lines at all it returns false.
bool Holds(const Lines& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}


// An image resource of size random bytes (base64 in one rawitemdata).
std::string ImageResource(const std::string& name, size_t size, unsigned seed) {
  static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The seed decides the bytes: the same seed gives the same document on each run, another seed
  // gives different data of the same length.
  std::mt19937 random(seed);
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<imageresource xmlns=\"urn:quorvane:dxl\" name=\"" +
                     name + "\">\n<item name=\"$MimeType\"><text>image/png</text></item>\n"
                            "<item name=\"$FileData\"><rawitemdata type=\"0001\">";
  // Random bytes as base64: four digits for every three bytes.
  text.reserve(text.size() + size / 3 * 4 + 200);
  // Works in whole groups of three bytes, so no padding is ever needed. A size of 520000 gives
  // 173333 groups, which is 519999 bytes or 693332 digits; up to two bytes of the size are
  // dropped.
  for (size_t i = 0; i < size / 3; ++i) {
    uint32_t bits = random() & 0xFFFFFF;
    // Takes the 24 bits from the top in steps of six, with shifts of 18, 12, 6 and 0. The value 1,
    // for example, becomes "AAAB".
    for (int k = 3; k >= 0; --k) text += digits[(bits >> (6 * k)) & 0x3F];
  }
  return text + "</rawitemdata></item>\n</imageresource>\n";
}

// All elements share one type and stand in one set. The fixed name "Store" and version "1.0" are
// where the title "New Store v1.0 Database" in later checks comes from.
std::string Manifest(const std::vector<std::pair<std::string, std::string>>& elements, const char* type = "FORM") {
  std::string text = "<DESIGNMANIFEST NAME=\"Store\" VERSION=\"1.0\">\n<DESIGNSET NAME=\"Main\">\n";
  for (const auto& [name, url] : elements)
    text += "<DESIGNELEMENT NAME=\"" + name + "\" TYPE=\"" + type + "\">\n" + url + "\n</DESIGNELEMENT>\n";
  return text + "</DESIGNSET>\n</DESIGNMANIFEST>\n";
}

// Without a universal ID the noteinfo element is left out altogether. Name and body go in
// unescaped, so they must hold no markup characters.
std::string Form(const std::string& name, const std::string& body, const std::string& unid = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<form xmlns=\"urn:quorvane:dxl\" name=\"" + name + "\">" +
         (unid.empty() ? "" : "<noteinfo unid=\"" + unid + "\"/>") + "<item name=\"Body\"><text>" + body +
         "</text></item></form>\n";
}

// The note ID of the note of that class (as tesseldb notes shows it) and title; "" when there is none.
std::string NoteOf(HostileBed& bed, const std::string& db, const std::string& noteClass, const std::string& title,
                   const std::vector<std::string>& environment = {}) {
  // The environment lets a test with a data directory of its own ask about that one.
  BedRun notes = bed.Run({"tesseldb", "notes", db}, environment);
  // The title must end the line and have a blank before it, so "Order" does not match a line that
  // ends in "Reorder". The length test comes first, since the index of that blank would wrap
  // around on a short line. The first match wins.
  for (const std::string& line : notes.Lines)
    if (line.find(noteClass) != std::string::npos && line.size() > title.size() &&
        line.substr(line.size() - title.size()) == title && line[line.size() - title.size() - 1] == ' ')
      return line.substr(0, line.find(' '));
  return "";
}

// Takes no environment, so it looks in the bed's usual data directory; the read-only test runs the
// show command itself for that reason.
bool NoteShows(HostileBed& bed, const std::string& db, const std::string& id, const std::string& text) {
  return Holds(bed.Run({"tesseldb", "show", db, id}).Lines, text);
}

// ---- the table: one run each after what its row prepares ----

struct Row {
  const char* Name;
  // May be null when a row needs nothing beforehand. An ASSERT inside it is noticed by the test
  // through HasFatalFailure.
  std::function<void(HostileBed&)> Prepare;
  std::vector<std::string> Arguments;
  int Exit;
  // Unlike the table of hostile input, this one never compares the whole output, so other lines
  // may stand in between.
  Lines Expected;  // key lines, in order
  // Mostly message codes, which are matched as substrings and so cover any wording that follows
  // them.
  std::vector<std::string> Absent;
  std::function<void(HostileBed&)> Verify;
  long MaxMegabytes = 64;
};

const size_t GreatNote = 520000;      // the issue's: the statement journal passed 512 KiB in memory
const size_t GreaterNote = 5000000;   // ten times that, well within the importer's limits

// Builds the database with the note already in it, so that the row's own run with -U has a great
// note to delete and replace. The manifest stays published under m.xml and serves both runs.
void PrepareGreatNote(HostileBed& bed, size_t size) {
  bed.PublishRaw("big.dxl", ImageResource("big.png", size, 1));
  bed.Publish("m.xml", Manifest({{"big.png", "@BASE@/big.dxl"}}, "IMAGERESOURCE"));
  BedRun first = bed.Run({"tesseld", "Local", "big.nsf", "@BASE@/m.xml"});
  ASSERT_EQ(first.ExitCode, 0) << Show(first.Lines);
}

// The image resource is there, whole, in a database that passes its checks.
void VerifyImage(HostileBed& bed) {
  // Serves the replaced and the rolled back note alike: in either case exactly this title must be
  // found and the file data item must show.
  std::string id = NoteOf(bed, "big.nsf", "0x0004", "big.png");
  ASSERT_FALSE(id.empty()) << "the image resource is gone";
  BedRun show = bed.Run({"tesseldb", "show", "big.nsf", id});
  EXPECT_EQ(show.ExitCode, 0);
  EXPECT_TRUE(Holds(show.Lines, "$FileData")) << Show(show.Lines);
  // A database can still list its notes after a bad rollback, so its own consistency check has to
  // pass as well.
  BedRun verify = bed.Run({"tesseldb", "verify", "big.nsf"});
  EXPECT_EQ(verify.ExitCode, 0) << Show(verify.Lines);
}

// Built once, on the first call. The rows with the greater note raise the memory bound to 96
// because the default of 64 is meant for ordinary runs.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // 1. A note of any size the engine accepts is deleted, replaced and rolled back.
      {"GreatNoteIsReplaced", [](HostileBed& bed) { PrepareGreatNote(bed, GreatNote); },
       {"tesseld", "Local", "big.nsf", "@BASE@/m.xml", "-U"},
       0,
       {"KVR5568I: Design Element 'big.png' completed import process.", Completed},
       {"KVR5554E", "0x0207"},
       VerifyImage},
      {"GreaterNoteIsReplaced", [](HostileBed& bed) { PrepareGreatNote(bed, GreaterNote); },
       {"tesseld", "Local", "big.nsf", "@BASE@/m.xml", "-U"},
       0,
       {"KVR5568I: Design Element 'big.png' completed import process.", Completed},
       {"KVR5554E", "0x0207"},
       VerifyImage,
       96},
      {"GreaterNoteIsRolledBack",
       [](HostileBed& bed) {
         // The replacement is cut to its first 5000000 characters. As base64 of that many bytes
         // takes over 6.6 million, the cut falls inside the data and the closing tags are missing,
         // so the import has to fail.
         PrepareGreatNote(bed, GreaterNote);
         // The new form of the element fails after the old note is deleted.
         bed.PublishRaw("big.dxl", ImageResource("big.png", GreaterNote, 2).substr(0, GreaterNote));
       },
       {"tesseld", "Local", "big.nsf", "@BASE@/m.xml", "-U"},
       8,
       {"KVR5584W: The update of Design Element 'big.png' was rolled back, the repository keeps its previous design.",
        Incomplete},
       {"KVR5554E", "KVR5582E", "KVR5568I"},
       VerifyImage,
       96},

      // 2. Two elements whose DXL carry one universal ID.
      {"TwoElementsWithOneUniversalId",
       [](HostileBed& bed) {
         // The two forms differ in name and body but not in universal ID, so the second import
         // lands on the note the first one made.
         bed.Publish("first.dxl", Form("First", "one", "00112233445566778899AABBCCDDEEFF"));
         bed.Publish("second.dxl", Form("Second", "two", "00112233445566778899AABBCCDDEEFF"));
         bed.Publish("m.xml", Manifest({{"First", "@BASE@/first.dxl"}, {"Second", "@BASE@/second.dxl"}}));
       },
       {"tesseld", "Local", "dup.nsf", "@BASE@/m.xml"},
       8,
       {"KVR5568I: Design Element 'First' completed import process.",
        "KVR5585E: Design Element 'Second' replaced the note (Note ID: 0x000C) that Design Element 'First' brought "
        "in during this run: their DXL carry the same universal ID.",
        Incomplete,
        "KVR5544I: Design Manager completed, 1 Design Sets were applied, 1 Design Elements were added and 0 were "
        "skipped."},
       {"KVR5568I: Design Element 'Second'"},
       [](HostileBed& bed) {
         // The first element has to survive with its own body, and no note titled "Second" may be
         // left. This fits the summary of one element added.
         std::string first = NoteOf(bed, "dup.nsf", "0x0004", "First");
         ASSERT_FALSE(first.empty()) << "the first element's note is gone";
         EXPECT_TRUE(NoteShows(bed, "dup.nsf", first, "one"));
         EXPECT_TRUE(NoteOf(bed, "dup.nsf", "0x0004", "Second").empty());
       }},
      {"TwoElementsOfOneTitleInAnUpdate",
       [](HostileBed& bed) {
         // The first run creates the note that the update may replace. In the update the first
         // "Order" does so rightly, and the second then meets a note from its own run.
         bed.Publish("first.dxl", Form("Order", "one"));
         bed.Publish("m.xml", Manifest({{"Order", "@BASE@/first.dxl"}}));
         ASSERT_EQ(bed.Run({"tesseld", "Local", "dup.nsf", "@BASE@/m.xml"}).ExitCode, 0);
         bed.Publish("second.dxl", Form("Order", "two"));
         // Published again under the same name, now with two elements of one title but different
         // documents.
         bed.Publish("m.xml", Manifest({{"Order", "@BASE@/first.dxl"}, {"Order", "@BASE@/second.dxl"}}));
       },
       {"tesseld", "Local", "dup.nsf", "@BASE@/m.xml", "-U"},
       8,
       {"KVR5568I: Design Element 'Order' completed import process.",
        "KVR5586E: Design Element 'Order' would replace the note (Note ID: 0x0014) that Design Element 'Order' brought "
        "in during this run.",
        Incomplete},
       {"KVR5584W"},
       [](HostileBed& bed) {
         // The body must be "one": the text "two" would mean that the second element had replaced
         // the first after all.
         std::string order = NoteOf(bed, "dup.nsf", "0x0004", "Order");
         ASSERT_FALSE(order.empty()) << "the element's note is gone";
         EXPECT_TRUE(NoteShows(bed, "dup.nsf", order, "one"));
       }},

      // 3. A creating run that did not complete is completed by the same command.
      {"CreationWhoseManifestWasMissingIsCompleted",
       [](HostileBed& bed) {
         // Nothing publishes missing.xml, so the run creates the database and then ends with 16
         // for want of a manifest.
         BedRun failed = bed.Run({"tesseld", "Local", "half.nsf", "@BASE@/missing.xml"});
         ASSERT_EQ(failed.ExitCode, 16) << Show(failed.Lines);
         // The file left behind is the point of the row: without it the next run would simply
         // create a new database.
         ASSERT_TRUE(std::filesystem::exists(bed.Data() + "/half.nsf"));
         bed.Publish("form.dxl", Form("Order", "An order."));
         bed.Publish("m.xml", Manifest({{"Order", "@BASE@/form.dxl"}}));
       },
       {"tesseld", "Local", "half.nsf", "@BASE@/m.xml"},
       0,
       {Starting,
        "KVR0151W: Database 'half.nsf' on 'Local' was left incomplete by the run that created it; this run completes "
        "it.",
        "KVR5568I: Design Element 'Order' completed import process.", Completed},
       {"KVR0033E"},
       [](HostileBed& bed) {
         EXPECT_TRUE(Holds(bed.Run({"tesseldb", "info", "half.nsf"}).Lines, "Title: New Store v1.0 Database"));
         // Completed now, so refused as any completed database.
         BedRun again = bed.Run({"tesseld", "Local", "half.nsf", "@BASE@/m.xml"});
         // The same command that completed the database must now be refused, which shows that the
         // mark of an incomplete one was cleared.
         EXPECT_EQ(again.ExitCode, 16);
         EXPECT_TRUE(Holds(again.Lines, "KVR0033E: Unable to create the requested database, it already exists."))
             << Show(again.Lines);
         EXPECT_FALSE(Holds(again.Lines, "KVR0151W"));
       }},
      {"CreationThatWasKilledIsCompleted",
       [](HostileBed& bed) {
         bed.Publish("form.dxl", Form("Order", "An order."));
         // The first element can be fetched at once, while the second waits on an address that
         // never answers. This holds the run at a known point.
         bed.Publish("stalled.xml", Manifest({{"Order", "@BASE@/form.dxl"}, {"Late", "@HOST@/stall"}}));
         // Started directly rather than through the bed, because the test has to act while the
         // program runs. The placeholder and the data directory must therefore be supplied by
         // hand.
         StartedProgram run = StartBuiltProgram("tesseld", {"Local", "half.nsf", bed.Expand("@BASE@/stalled.xml")},
                                                {"NOTESDATA=" + bed.Data()});
         ASSERT_GT(run.Pid, 0);
         // Killed while it waits for its second element, the first one in.
         std::string text;
         char buffer[4096];
         ssize_t n;
         // One read may end in the middle of a line, so the output is gathered and searched as a
         // whole. The loop also ends when the program closes its output or a read fails, and so
         // cannot spin.
         while (text.find("KVR5568I: Design Element 'Order'") == std::string::npos &&
                (n = read(run.Output, buffer, sizeof buffer)) > 0)
           text.append(buffer, static_cast<size_t>(n));
         // SIGKILL cannot be caught, so the program gets no chance to tidy up or mark its
         // database.
         kill(run.Pid, SIGKILL);
         close(run.Output);
         // Waits until the process is really gone, so that it no longer holds the database when
         // the row's own run opens it.
         waitpid(run.Pid, nullptr, 0);
         // Leaves out the element that stalled. The row then expects "Order" to be skipped, which
         // shows that the first element was kept despite the kill.
         bed.Publish("m.xml", Manifest({{"Order", "@BASE@/form.dxl"}}));
       },
       {"tesseld", "Local", "half.nsf", "@BASE@/m.xml", "-V"},
       0,
       {"KVR0151W: Database 'half.nsf' on 'Local' was left incomplete by the run that created it; this run completes "
        "it.",
        "KVR5545I: Skipping Design Element 'Order', already in the repository.",
        "QMB0038I: The database title has been set to 'New Store v1.0 Database'.", Completed},
       {"KVR0033E"},
       [](HostileBed& bed) {
         EXPECT_TRUE(Holds(bed.Run({"tesseldb", "info", "half.nsf"}).Lines, "Title: New Store v1.0 Database"));
         // The access list is checked too, as completing a database takes more than adding its
         // missing elements and title.
         BedRun acl = bed.Run({"tesseldb", "acl", "half.nsf"});
         EXPECT_TRUE(Holds(acl.Lines, "CN=Hostile User/O=Quorvane")) << Show(acl.Lines);
       }},
      // A database no creating run made (tesseldb's own) is never taken for an incomplete one.
      {"AddressBookIsNotTakenForAnIncompleteDatabase",
       [](HostileBed& bed) {
         // names.nsf is in the bed's data directory from the start, so the creating run finds a
         // database that was not left by a run of its own.
         bed.Publish("form.dxl", Form("Order", "An order."));
         bed.Publish("m.xml", Manifest({{"Order", "@BASE@/form.dxl"}}));
       },
       {"tesseld", "Local", "names.nsf", "@BASE@/m.xml"},
       16,
       {"KVR0033E: Unable to create the requested database, it already exists.", NotStarted},
       {"KVR0151W"},
       nullptr},
  };
  return rows;
}

// Keeps the row readable in the framework's messages, which would otherwise show its raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.Name; }

class StoreHostile : public testing::TestWithParam<Row> {};

// Prepares, runs once, then checks exit code, key lines, absent texts and memory before Verify
// looks at the database itself.
TEST_P(StoreHostile, EndsWithAClearMessageAndLosesNothing) {
  const Row& row = GetParam();
  HostileBed bed;
  ASSERT_TRUE(bed.Ready()) << "the bed could not be made";
  if (row.Prepare) row.Prepare(bed);
  // An ASSERT in Prepare leaves only that function, and a run on a half-made setup would fail for
  // the wrong reason.
  if (testing::Test::HasFatalFailure()) return;
  BedRun run = bed.Run(row.Arguments, {}, 60);
  RecordProperty("PeakMegabytes", std::to_string(run.PeakMegabytes));
  ASSERT_FALSE(run.TimedOut) << Show(run.Lines);
  EXPECT_EQ(run.ExitCode, row.Exit) << Show(run.Lines);
  Lines expected;
  for (const std::string& line : row.Expected) expected.push_back(bed.Expand(line));
  ExpectInOrder(run.Lines, expected);
  // The text is added to the message because the failed condition alone would not say which one
  // was found.
  for (const std::string& text : row.Absent) EXPECT_FALSE(Holds(run.Lines, text)) << text << "\n" << Show(run.Lines);
  EXPECT_LE(run.PeakMegabytes, row.MaxMegabytes * MemoryScale) << "peak memory of the run";
  if (row.Verify) row.Verify(bed);
}

INSTANTIATE_TEST_SUITE_P(Table, StoreHostile, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.Name); });

// ---- 12, 13: a full disk and a read-only file system (a tmpfs of the test's own) ----

// A tmpfs mounted on a directory for the test's life; Ready() false when the
// machine does not let the test mount (no privilege), and the test is skipped.
class SmallFileSystem {
 public:
  // The directory must exist before it can serve as a mount point. A failed mount is not an error
  // here: it only leaves Ready() false.
  SmallFileSystem(const std::string& dir, const std::string& size) : Dir_(dir) {
    std::filesystem::create_directories(dir);
    Mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallFileSystem() {
    // MNT_DETACH takes the mount out of the tree even if something still holds a file on it, so a
    // failing test leaves no mount behind.
    if (Mounted_) umount2(Dir_.c_str(), MNT_DETACH);
  }
  bool Ready() const { return Mounted_; }
  // The remount is refused while a file on the file system is open for writing, so all runs on it
  // must have ended.
  bool MakeReadOnly() {
    return mount("tmpfs", Dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string Dir_;
  // Keeps the destructor from unmounting a directory on which nothing was mounted.
  bool Mounted_ = false;
};

// A run on the small file system needs the bed's data files there. The target directory must exist
// and hold none of these names, since copying onto an existing file throws.
void CopyDataDirectory(const std::string& from, const std::string& to) {
  for (const auto& entry : std::filesystem::directory_iterator(from))
    std::filesystem::copy(entry.path(), to + "/" + entry.path().filename().string(),
                          std::filesystem::copy_options::recursive);
}

// A copy of the bed's data directory on the small file system mounted at
// its root's "small".
std::string DataOnSmallDisk(HostileBed& bed) {
  const std::string data = bed.Root() + "/small/data";
  std::filesystem::create_directories(data);
  CopyDataDirectory(bed.Data(), data);
  return data;
}

// A form of count text items of size bytes each.
std::string FormOfItems(const std::string& name, size_t count, size_t size) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<form xmlns=\"urn:quorvane:dxl\" name=\"" + name + "\">\n";
  for (size_t i = 0; i < count; ++i)
    text += "<item name=\"Part" + std::to_string(i) + "\"><text>" + std::string(size, static_cast<char>('a' + i % 26)) +
            "</text></item>\n";
  return text + "</form>\n";
}

// A disk that fills while an element is stored: where its value is kept
// outside the database file, the write of the value fails as the note is
// stored; where its values lie in the file's pages, the commit fails.
// Either way the disk is named and nothing is reported done.
struct FullDiskCase {
  const char* Name;
  std::string Dxl;
  const char* Type;
  const char* Failure;
};

TEST(StoreHostileFileSystem, AFullDiskIsNamedAndNothingIsReportedDoneThatWasNot) {
  const FullDiskCase cases[] = {
      {"a great value kept outside", ImageResource("big.png", 2500000, 3), "IMAGERESOURCE",
       "KVR5525E: DXLImport of Design Element 'big.png' failed."},
      {"values in the file's pages", FormOfItems("big.png", 120, 24 << 10), "FORM",
       "KVR5581E: Unable to commit the update of Design Element 'big.png' to the repository."},
  };
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HostileBed bed;
    ASSERT_TRUE(bed.Ready());
    SmallFileSystem disk(bed.Root() + "/small", "3m");
    if (!disk.Ready()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string data = DataOnSmallDisk(bed);
    const std::vector<std::string> here = {"NOTESDATA=" + data};
    bed.Publish("form.dxl", Form("Order", "An order."));
    bed.PublishRaw("big.dxl", c.Dxl);
    bed.Publish("m.xml", Manifest({{"Order", "@BASE@/form.dxl"}}));
    ASSERT_EQ(bed.Run({"tesseld", "Local", "full.nsf", "@BASE@/m.xml"}, here).ExitCode, 0);
    // A filler leaves a megabyte of the disk free.
    struct statvfs fs;
    ASSERT_EQ(statvfs(data.c_str(), &fs), 0);
    const uint64_t free = uint64_t(fs.f_bavail) * fs.f_frsize;
    ASSERT_GT(free, uint64_t(1) << 20);
    {
      std::ofstream filler(bed.Root() + "/small/filler", std::ios::binary);
      const std::string piece(4096, 'f');
      for (uint64_t left = free - (uint64_t(1) << 20); left >= piece.size(); left -= piece.size()) filler << piece;
    }
    // Too great for what is left of the disk.
    bed.PublishRaw("big.xml", bed.Expand(std::string("<DESIGNMANIFEST NAME=\"Store\" VERSION=\"1.0\">\n"
                                                     "<DESIGNSET NAME=\"Main\">\n<DESIGNELEMENT NAME=\"big.png\" TYPE=\"") +
                                         c.Type + "\">\n@BASE@/big.dxl\n</DESIGNELEMENT>\n</DESIGNSET>\n</DESIGNMANIFEST>\n"));
    BedRun run = bed.Run({"tesseld", "Local", "full.nsf", "@BASE@/big.xml", "-U"}, here);
    EXPECT_EQ(run.ExitCode, 8) << Show(run.Lines);
    ExpectInOrder(run.Lines,
                  {c.Failure, "API ERROR: LCL (0x0255 - PKG_NSF+85), means: The disk that holds the database file is full",
                   Incomplete,
                   "KVR5544I: Design Manager completed, 1 Design Sets were applied, 0 Design Elements were added and 0 "
                   "were skipped."});
    EXPECT_FALSE(Holds(run.Lines, "damaged or not a database")) << Show(run.Lines);
    EXPECT_FALSE(Holds(run.Lines, "KVR5568I: Design Element 'big.png'")) << Show(run.Lines);
    EXPECT_FALSE(Holds(run.Lines, "KVR5582E")) << Show(run.Lines);
    EXPECT_FALSE(Holds(run.Lines, "No transaction is open")) << Show(run.Lines);
    // The full disk did not make the database unreadable.
    BedRun verify = bed.Run({"tesseldb", "verify", "full.nsf"}, here);
    EXPECT_EQ(verify.ExitCode, 0) << Show(verify.Lines);
    EXPECT_FALSE(NoteOf(bed, "full.nsf", "0x0004", "Order", here).empty());
  }
}

TEST(StoreHostileFileSystem, AReadOnlyFileSystemIsNamedAndTheReadCommandsWork) {
  HostileBed bed;
  ASSERT_TRUE(bed.Ready());
  SmallFileSystem disk(bed.Root() + "/small", "16m");
  if (!disk.Ready()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string data = DataOnSmallDisk(bed);
  const std::vector<std::string> here = {"NOTESDATA=" + data};
  bed.Publish("form.dxl", Form("Order", "An order."));
  bed.Publish("m.xml", Manifest({{"Order", "@BASE@/form.dxl"}}));
  ASSERT_EQ(bed.Run({"tesseld", "Local", "ro.nsf", "@BASE@/m.xml"}, here).ExitCode, 0);
  ASSERT_TRUE(disk.MakeReadOnly());

  for (const char* command : {"verify", "info", "notes", "acl"}) {
    BedRun read = bed.Run({"tesseldb", command, "ro.nsf"}, here);
    EXPECT_EQ(read.ExitCode, 0) << command << "\n" << Show(read.Lines);
  }
  std::string id = NoteOf(bed, "ro.nsf", "0x0004", "Order", here);
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(Holds(bed.Run({"tesseldb", "show", "ro.nsf", id}, here).Lines, "An order."));

  const char* const readOnly =
      "API ERROR: LCL (0x0256 - PKG_NSF+86), means: The database file or its file system is read-only";
  BedRun update = bed.Run({"tesseld", "Local", "ro.nsf", "@BASE@/m.xml", "-U"}, here);
  EXPECT_EQ(update.ExitCode, 16) << Show(update.Lines);
  ExpectInOrder(update.Lines, {"KVR0014E: Unable to open database 'ro.nsf'.", readOnly,
                               "KVR0003S: Unable to open the repository database.", NotStarted});
  BedRun create = bed.Run({"tesseld", "Local", "new.nsf", "@BASE@/m.xml"}, here);
  EXPECT_EQ(create.ExitCode, 16) << Show(create.Lines);
  ExpectInOrder(create.Lines, {"KVR0034E: Unable to create the requested database.", readOnly, NotStarted});
}

// ---- 14: two runs on one database ----

// A run of tesseld that goes on in the background.
class Background {
 public:
  // The bed is held by reference and must outlive the thread. The arguments are copied, because
  // callers pass temporaries that are gone once the constructor returns.
  Background(HostileBed& bed, const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
      : Thread_([this, &bed, arguments, environment] {
          Run_ = bed.Run(arguments, environment, 60);
          Done_ = true;
        }) {}
  bool Done() const { return Done_; }
  // Must be called exactly once: destroying a thread that was not joined ends the whole test
  // program. So a test may use EXPECT but no ASSERT of its own between starting a run and this
  // call. The join also makes the result complete before it is read.
  BedRun Wait() {
    Thread_.join();
    return Run_;
  }

 private:
  BedRun Run_;
  // Atomic because the thread sets it while the test polls it.
  std::atomic<bool> Done_{false};
  // Has to stay the last member: members are set up in this order, and the thread uses the other
  // two as soon as it starts.
  std::thread Thread_;
};

// The first run holds the database while it waits for an element that never comes.
TEST(StoreHostileTwoRuns, TheSecondRunEndsBeforeItsDesignPhaseWithTheDatabaseInUse) {
  HostileBed bed;
  ASSERT_TRUE(bed.Ready());
  bed.Publish("form.dxl", Form("Order", "An order."));
  bed.Publish("m.xml", Manifest({{"Order", "@BASE@/form.dxl"}}));
  ASSERT_EQ(bed.Run({"tesseld", "Local", "two.nsf", "@BASE@/m.xml"}).ExitCode, 0);
  bed.Publish("stalled.xml", Manifest({{"Order", "@HOST@/stall"}}));
  // The timeout of 9000 ms keeps the database held long enough for the second run to give up, and
  // still lets the first one end by itself.
  Background first(bed, {"tesseld", "Local", "two.nsf", "@BASE@/stalled.xml", "-U"}, {"TESSELD_HTTP_TIMEOUT_MS=9000"});
  // Gives the first run time to open the database; if the second came first, the roles would be
  // swapped.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  BedRun second = bed.Run({"tesseld", "Local", "two.nsf", "@BASE@/m.xml", "-U"});
  EXPECT_EQ(second.ExitCode, 16) << Show(second.Lines);
  ExpectInOrder(second.Lines, {Starting, "KVR0014E: Unable to open database 'two.nsf'.",
                               "API ERROR: LCL (0x0257 - PKG_NSF+87), means: The database is in use by another process",
                               "KVR0003S: Unable to open the repository database.", NotStarted});
  // The design phase starts with this message, so its absence shows that the second run was
  // stopped before it.
  EXPECT_FALSE(Holds(second.Lines, "QMB0033I")) << Show(second.Lines);
  EXPECT_FALSE(Holds(second.Lines, "has been built")) << Show(second.Lines);
  // The second run may wait for the database for a while, but must not hang on it.
  EXPECT_LT(second.Seconds, 10.0);

  BedRun ended = first.Wait();
  // The first run ends with 8 because its only element timed out. The form from the earlier run
  // must then still be there with its body.
  EXPECT_EQ(ended.ExitCode, 8) << Show(ended.Lines);
  std::string order = NoteOf(bed, "two.nsf", "0x0004", "Order");
  ASSERT_FALSE(order.empty());
  EXPECT_TRUE(NoteShows(bed, "two.nsf", order, "An order."));
}

// The first run ends within the second's wait: the second then proceeds.
TEST(StoreHostileTwoRuns, TheSecondRunWaitsForAShortFirstOneAndProceeds) {
  HostileBed bed;
  ASSERT_TRUE(bed.Ready());
  bed.Publish("form.dxl", Form("Order", "An order."));
  bed.Publish("m.xml", Manifest({{"Order", "@BASE@/form.dxl"}}));
  ASSERT_EQ(bed.Run({"tesseld", "Local", "two.nsf", "@BASE@/m.xml"}).ExitCode, 0);
  // Ten bytes, one every 150 ms: the first run holds the database for about 1.5 s.
  bed.Publish("slow.xml", Manifest({{"Order", "@HOST@/slow/10/1/150"}}));
  Background first(bed, {"tesseld", "Local", "two.nsf", "@BASE@/slow.xml", "-U"}, {});
  // At 500 ms the first run has about one second left, so the second meets a held database and has
  // to wait for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  BedRun second = bed.Run({"tesseld", "Local", "two.nsf", "@BASE@/m.xml", "-U"});
  // Success here and refusal in the test before it differ only in how long the first run holds the
  // database.
  EXPECT_EQ(second.ExitCode, 0) << Show(second.Lines);
  EXPECT_TRUE(Holds(second.Lines, "KVR5568I: Design Element 'Order' completed import process.")) << Show(second.Lines);
  BedRun ended = first.Wait();
  // The ten bytes the slow address delivers are no form, so the first run fails its element; this
  // must not disturb the second.
  EXPECT_EQ(ended.ExitCode, 8) << Show(ended.Lines);
}

// ---- 15: a read command reads one snapshot while a run updates the database ----

TEST(StoreHostileReaders, ReadCommandsBesideAnUpdateRunAlwaysSucceed) {
  HostileBed bed;
  ASSERT_TRUE(bed.Ready());
  std::vector<std::pair<std::string, std::string>> elements;
  // The number of elements makes the update last long enough for many reads to fall within it.
  for (int i = 0; i < 2000; ++i) {
    std::string name = "Form " + std::to_string(i);
    bed.Publish("f" + std::to_string(i) + ".dxl", Form(name, "Body of " + name));
    // Files are named directly instead of by web address, so the time goes into the database and
    // not into HTTP requests.
    elements.push_back({name, "file://@ROOT@/site/f" + std::to_string(i) + ".dxl"});
  }
  // From a file: a manifest from the web may not name files.
  bed.Publish("m.xml", Manifest(elements));
  ASSERT_EQ(bed.Run({"tesseld", "Local", "busy.nsf", "file://@ROOT@/site/m.xml"}).ExitCode, 0);

  int reads = 0;
  std::vector<std::string> failures;
  // A second round gives the reads another update to meet; it is left out once a failure is known.
  for (int round = 0; round < 2 && failures.empty(); ++round) {
    Background update(bed, {"tesseld", "Local", "busy.nsf", "file://@ROOT@/site/m.xml", "-U"}, {});
    // Reads for as long as the update goes on.
    while (!update.Done() && reads < 400) {
      for (const char* command : {"verify", "notes"}) {
        BedRun read = bed.Run({"tesseldb", command, "busy.nsf"});
        ++reads;
        // Failures are collected rather than asserted, since leaving the test here would destroy a
        // thread that was not joined.
        if (read.ExitCode != 0) failures.push_back(std::string(command) + ":\n" + Show(read.Lines));
      }
    }
    BedRun ended = update.Wait();
    // The update must succeed as well: readers may not block or break the writer.
    EXPECT_EQ(ended.ExitCode, 0) << Show(ended.Lines);
  }
  RecordProperty("Reads", std::to_string(reads));
  // Four reads mean at least two passes of both commands. With fewer, a clean result would prove
  // little.
  EXPECT_GE(reads, 4) << "the update ended before the reads could meet it";
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << reads << " reads failed, the first:\n"
                                << (failures.empty() ? "" : failures[0]);
}

}  // namespace
