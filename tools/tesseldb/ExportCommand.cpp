// export DB DIR [--base-url URL] [--server NAME] [--force]: the design of a
// database as a published design: one DXL file per design note (the About
// and Using documents, and the icon as the carrier note a run takes it
// from), and manifest.xml naming every file with its SHA256 digest, in sets
// by element type. Notes are read and written one at a time; the same
// database always gives the same bytes (docs/export.md).
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineAdmin.h"
#include "platform/VisibleText.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"
#include "tools/tesseldb/NoteDisplay.h"

namespace {

constexpr const char* ManifestFile = "manifest.xml";
constexpr const char* IconCarrierTitle = "KV-Dummy-Carrier";
constexpr const char* IconItem = "IconBitmap";
// The manifest's limits (docs/manifest.md).
constexpr size_t NameLimit = 59;
constexpr size_t VersionLimit = 29;
constexpr size_t UrlLimit = 255;
constexpr size_t ElementsPerSet = 256;
// A file name longer than this is cut and made unique by the universal ID.
constexpr size_t FileStemLimit = 80;

// The element types in the order their sets are written, with the manifest
// TYPE and the design element (DxlDesignElementOf) of each; the icon last.
constexpr struct {
  const char* Element;
  const char* Type;
  const char* File;  // the file name's first word
  bool Searched;     // a run looks the element up by NAME
} Types[] = {
    {"sharedfield", "SHAREDFIELD", "sharedfield", true},
    {"subform", "SUBFORM", "subform", true},
    {"form", "FORM", "form", true},
    {"sharedactions", "SHAREDACTION", "sharedaction", true},
    {"sharedcolumn", "SHAREDCOLUMN", "sharedcolumn", true},
    {"view", "VIEW", "view", true},
    {"folder", "FOLDER", "folder", true},
    {"page", "PAGE", "page", true},
    {"imageresource", "IMAGERESOURCE", "imageresource", true},
    {"frameset", "FRAMESET", "frameset", true},
    {"outline", "OUTLINE", "outline", true},
    {"scriptlibrary", "LIBRARY", "library", true},
    {"agent", "AGENT", "agent", true},
    {nullptr, nullptr, "note", true},  // a design note of no element type: searched under any class
    {"helpaboutdocument", "HELPABOUT", "helpabout", false},
    {"helpusingdocument", "HELPUSING", "helpusing", false},
    {"icon", "DBICON", "dbicon", false},
};
constexpr size_t TypeCount = sizeof Types / sizeof Types[0];
constexpr size_t IconType = TypeCount - 1;

// What the export keeps of an element while it streams the notes: small,
// so that memory does not grow with the design's content.
struct Element {
  NoteId Id = 0;
  uint8_t Type = 0;       // index into Types
  bool Suffixed = false;  // the file name carries the universal ID
  bool Written = false;
  std::string Title;  // the title proper: "$TITLE" up to its first "|"
  UniversalId Unid{};
  std::array<unsigned char, 32> Digest{};
};

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// <0, 0, >0 as a sorts before, with or after b, ASCII letter case aside.
int CompareFolded(const std::string& a, const std::string& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return static_cast<unsigned char>(Fold(a[i])) < static_cast<unsigned char>(Fold(b[i])) ? -1 : 1;
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::string Hex(const unsigned char* bytes, size_t length) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out += Digits[bytes[i] >> 4];
    out += Digits[bytes[i] & 15];
  }
  return out;
}

// The classes whose notes are design: documents, the design collection,
// the ACL and private notes are not.
bool IsDesignClass(uint16_t noteClass) {
  const uint16_t c = noteClass & NoteClass::All;
  return c == NoteClass::Info || c == NoteClass::Form || c == NoteClass::View || c == NoteClass::Icon ||
         c == NoteClass::HelpIndex || c == NoteClass::Help || c == NoteClass::Filter || c == NoteClass::Field ||
         c == NoteClass::Replformula;
}

// A name kept in file names as it is: ASCII letters, digits, "-" and "."
// (not first); every other byte, "_" included, is "_" and two hexadecimal
// digits, so that two titles never give one name.
std::string FileStem(const std::string& text) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      (c == '.' && i > 0);
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '_';
      out += Hex[c >> 4];
      out += Hex[c & 15];
    }
  }
  return out;
}

// "<type>-<title>", cut when it is too long (and then made unique by the
// universal ID).
std::string FileBase(const Element& e, bool* cut) {
  const std::string stem = FileStem(e.Title);
  std::string base = std::string(Types[e.Type].File) + (stem.empty() ? "" : "-" + stem);
  *cut = base.size() > FileStemLimit;
  if (*cut) base.resize(FileStemLimit);
  return base;
}

std::string FileName(const Element& e) {
  bool cut = false;
  std::string name = FileBase(e, &cut);
  if (cut || e.Suffixed) name += "-" + UnidText(e.Unid);
  return name + ".dxl";
}

// Titles that would give one file name (letter case aside, as some file
// systems see names) give it with the universal ID.
void MarkSharedNames(std::vector<Element>* elements) {
  std::vector<std::pair<std::string, uint32_t>> bases;
  bases.reserve(elements->size());
  for (uint32_t i = 0; i < elements->size(); ++i) {
    bool cut = false;
    std::string base = FileBase((*elements)[i], &cut);
    for (char& c : base) c = Fold(c);
    bases.emplace_back(std::move(base), i);
  }
  std::sort(bases.begin(), bases.end());
  for (size_t i = 0; i + 1 < bases.size(); ++i) {
    if (bases[i].first != bases[i + 1].first) continue;
    (*elements)[bases[i].second].Suffixed = true;
    (*elements)[bases[i + 1].second].Suffixed = true;
  }
}

std::string TitleOf(const store::StoredNote& note) {
  std::string title = NoteTitle(note);
  return title.substr(0, title.find('|'));
}

// What stands in a manifest value: no control byte, no double quote and no
// ">", within the limit.
bool FitsManifest(const std::string& value, size_t limit) {
  if (value.size() > limit) return false;
  for (char c : value)
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '>') return false;
  return true;
}

bool IsDirectoryEmpty(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  bool empty = true;
  while (dirent* entry = readdir(d))
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) empty = false;
  closedir(d);
  return empty;
}

bool Sha256(const std::string& bytes, std::array<unsigned char, 32>* digest) {
  unsigned int length = 0;
  return EVP_Digest(bytes.data(), bytes.size(), digest->data(), &length, EVP_sha256(), nullptr) == 1 &&
         length == digest->size();
}

// Writes a file of DIR whole; prints why not and returns false.
bool WriteFile(const std::string& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir + "/" + name;
  FILE* file = fopen(path.c_str(), "wb");
  bool ok = file != nullptr && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int error = errno;
  if (file != nullptr && fclose(file) != 0) ok = false;
  if (!ok) fprintf(stderr, "tesseldb: %s: cannot write: %s\n", VisibleText(path).c_str(), strerror(error));
  return ok;
}

// The design name and version: the title a run gives a new database is
// "New NAME vVERSION Database"; any other title is the name, without a version.
void NameAndVersion(const std::string& title, std::string* name, std::string* version) {
  const std::string head = "New ", tail = " Database";
  const size_t v = title.rfind(" v");
  if (title.size() > head.size() + tail.size() && title.compare(0, head.size(), head) == 0 &&
      title.compare(title.size() - tail.size(), tail.size(), tail) == 0 && v != std::string::npos &&
      v >= head.size() && v + 2 <= title.size() - tail.size()) {
    *name = title.substr(head.size(), v - head.size());
    *version = title.substr(v + 2, title.size() - tail.size() - v - 2);
  } else {
    *name = title;
    version->clear();
  }
}

// The note as its file gives it: without its signature (a run signs again:
// -S, SIGN="1") and its import record (the next import writes it), the icon
// note as the carrier that a run takes the icon from.
store::StoredNote Exported(store::StoredNote note, bool icon) {
  std::vector<store::StoredItem> items;
  if (icon) items.push_back({"$TITLE", ItemType::Text, ItemFlagSummary, {}});
  for (store::StoredItem& item : note.Items) {
    if (admin::IsEngineRecordItem(item.Name)) continue;
    if (icon && item.Name != IconItem) continue;
    items.push_back(std::move(item));
  }
  if (icon) {
    // The carrier is a note of its own, which the run deletes: the icon
    // note's universal ID stays the database's.
    items[0].Value.assign(IconCarrierTitle, IconCarrierTitle + strlen(IconCarrierTitle));
    note.Unid = {};
  }
  note.Items = std::move(items);
  return note;
}

// Writes the manifest line by line; false when the file cannot be written.
bool WriteManifest(const std::string& dir, const std::string& name, const std::string& version,
                   const std::vector<Element>& elements, const std::string& base) {
  const std::string path = dir + "/" + ManifestFile;
  FILE* out = fopen(path.c_str(), "wb");
  bool ok = out != nullptr;
  const auto put = [&](const std::string& text) { ok = ok && fwrite(text.data(), 1, text.size(), out) == text.size(); };
  put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DESIGNMANIFEST NAME=\"" + name + "\" VERSION=\"" + version + "\">\n");
  for (size_t type = 0; type < TypeCount; ++type) {
    size_t inSet = 0, sets = 0;
    for (const Element& e : elements) {
      if (e.Type != type || !e.Written) continue;
      if (inSet == ElementsPerSet) {
        put("</DESIGNSET>\n");
        inSet = 0;
      }
      if (inSet++ == 0) put(std::string("<DESIGNSET NAME=\"") + Types[type].File +
                            (sets++ > 0 ? " " + std::to_string(sets) : std::string()) + "\">\n");
      std::string line = "<DESIGNELEMENT NAME=\"" + e.Title + "\"";
      if (Types[type].Type != nullptr) line += std::string(" TYPE=\"") + Types[type].Type + "\"";
      if (Types[type].Searched) line += " UNID=\"" + UnidText(e.Unid) + "\"";
      put(line + " SHA256=\"" + Hex(e.Digest.data(), e.Digest.size()) + "\">\n" + base + FileName(e) +
          "\n</DESIGNELEMENT>\n");
    }
    if (inSet > 0) put("</DESIGNSET>\n");
  }
  put("</DESIGNMANIFEST>\n");
  const int error = errno;
  if (out != nullptr && fclose(out) != 0) ok = false;
  if (!ok) fprintf(stderr, "tesseldb: %s: cannot write: %s\n", VisibleText(path).c_str(), strerror(error));
  return ok;
}

struct Export {
  Engine& Engine_;
  DbHandle Db;
  std::string Dir;
  std::string Base;
  std::vector<Element> Elements;
  bool Faults = false;

  // Every design note's type, title and universal ID, in the order of the
  // manifest: by type, then title, then universal ID.
  NotesStatus Collect() {
    std::vector<store::NoteSummary> notes;
    NotesStatus status = admin::ListNotes(Engine_, Db, NoteClass::All, &notes);
    NoteId icon = 0, defaultView = 0;
    if (status == 0 && admin::SpecialNote(Engine_, Db, NoteClass::Icon, &icon) != 0) icon = 0;
    if (status == 0 && admin::SpecialNote(Engine_, Db, NoteClass::View, &defaultView) != 0) defaultView = 0;
    size_t views = 0;
    for (const store::NoteSummary& n : notes) views += (n.Class & NoteClass::All) == NoteClass::View ? 1 : 0;
    for (size_t i = 0; status == 0 && i < notes.size(); ++i) {
      const store::NoteSummary& n = notes[i];
      if (!IsDesignClass(n.Class)) continue;
      // Only the database's own icon note is its icon.
      if ((n.Class & NoteClass::All) == NoteClass::Icon && n.Id != icon) continue;
      store::StoredNote head, flags;
      status = admin::ReadNoteItems(Engine_, Db, n.Id, "$TITLE", &head);
      if (status == 0) status = admin::ReadNoteItems(Engine_, Db, n.Id, "$Flags", &flags);
      if (status != 0) break;
      head.Items.insert(head.Items.end(), flags.Items.begin(), flags.Items.end());
      const char* element = admin::DesignElementOf(head);
      Element e;
      e.Id = n.Id;
      for (e.Type = 0; e.Type < TypeCount; ++e.Type)
        if (Types[e.Type].Element == nullptr ? element == nullptr
                                             : element != nullptr && strcmp(Types[e.Type].Element, element) == 0)
          break;
      e.Title = e.Type == IconType ? std::string(IconCarrierTitle) : TitleOf(head);
      e.Unid = n.Unid;
      // The untitled default view of a design without views is the one a
      // run makes for it: it is the run's, not the design's.
      if (n.Id == defaultView && views == 1 && e.Title.empty()) continue;
      Elements.push_back(std::move(e));
    }
    std::sort(Elements.begin(), Elements.end(), [](const Element& a, const Element& b) {
      if (a.Type != b.Type) return a.Type < b.Type;
      if (int c = CompareFolded(a.Title, b.Title)) return c < 0;
      if (a.Title != b.Title) return a.Title < b.Title;
      return UnidText(a.Unid) < UnidText(b.Unid);
    });
    MarkSharedNames(&Elements);
    return status;
  }

  void Fault(const Element& e, const std::string& why) {
    fprintf(stderr, "tesseldb: design note '%s' (%s, UNID %s): %s\n", VisibleText(e.Title).c_str(),
            Types[e.Type].File, UnidText(e.Unid).c_str(), VisibleText(why).c_str());
    Faults = true;
  }

  // Writes one note's file; false only when the directory cannot be written.
  bool WriteElement(Element& e) {
    store::StoredNote note;
    NotesStatus status = admin::ReadNote(Engine_, Db, e.Id, &note);
    if (status != 0) {
      char text[256];
      if (Engine_.ErrorText(status, text, sizeof text) == 0) snprintf(text, sizeof text, "%s", "error");
      Fault(e, std::string("cannot be read: ") + text);
      return true;
    }
    std::string dxl;
    admin::DxlProblem problem;
    if (!admin::WriteDxl(Exported(std::move(note), e.Type == IconType), &dxl, &problem)) {
      Fault(e, problem.Item.empty() ? problem.Why
                                    : "its item '" + problem.Item + "' cannot be expressed in DXL: " + problem.Why);
      return true;
    }
    if (!WriteFile(Dir, FileName(e), dxl)) return false;
    if (!Sha256(dxl, &e.Digest)) {
      Fault(e, "its digest cannot be taken");
      return true;
    }
    e.Written = true;
    if (Types[e.Type].Searched && e.Title.empty())
      Fault(e, "has no title: the file is written, but a run could not find the element, so the manifest leaves it out");
    else if (!FitsManifest(e.Title, NameLimit))
      Fault(e, "its title cannot be a manifest NAME (longer than 59 bytes, or holding a control character, '\"' "
               "or '>'): the file is written, but the manifest leaves it out");
    else
      return true;
    e.Written = false;
    return true;
  }
};

}  // namespace

int ExportCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  if (!ParseArguments(argc, argv, {"server", "base-url"}, {"force"}, &args) || args.Positional.size() != 2) {
    fprintf(stderr, "usage: tesseldb export DB DIR [--base-url URL] [--server NAME] [--force]\n");
    return 2;
  }
  const std::string& dirArgument = args.Positional[1];
  DbHandle db = OpenForReading(engine, args.Positional[0], args.Value("server"));
  if (db == 0) return 1;
  struct stat info;
  const bool exists = stat(dirArgument.c_str(), &info) == 0;
  std::string failure;
  if (exists && !S_ISDIR(info.st_mode))
    failure = "is not a directory";
  else if (exists && !args.Has("force") && !IsDirectoryEmpty(dirArgument))
    failure = "is not empty (--force writes into it)";
  else if (!exists && mkdir(dirArgument.c_str(), 0777) != 0)
    failure = std::string("cannot be made: ") + strerror(errno);
  char absolute[PATH_MAX];
  if (failure.empty() && realpath(dirArgument.c_str(), absolute) == nullptr)
    failure = std::string("cannot be resolved: ") + strerror(errno);
  if (failure.empty() && access(absolute, W_OK | X_OK) != 0) failure = std::string("cannot be written: ") + strerror(errno);
  if (!failure.empty()) {
    fprintf(stderr, "tesseldb: %s: the directory %s\n", VisibleText(dirArgument).c_str(), failure.c_str());
    engine.DbClose(db);
    if (!exists) rmdir(dirArgument.c_str());
    return 1;
  }
  std::string base = args.Values.count("base-url") ? args.Value("base-url") : "file://" + std::string(absolute);
  if (base.empty() || base.back() != '/') base += '/';

  Export run{engine, db, absolute, base, {}, false};
  char infoBuffer[128];
  NotesStatus status = engine.DbInfoGet(db, infoBuffer);
  if (status == 0) status = run.Collect();
  if (status != 0) {
    PrintStatusError(engine, args.Positional[0].c_str(), status);
    engine.DbClose(db);
    if (!exists) rmdir(absolute);
    return 1;
  }
  size_t longest = 0;
  for (const Element& e : run.Elements) longest = std::max(longest, FileName(e).size());
  if (!FitsManifest(base, UrlLimit - std::max(longest, strlen(ManifestFile))) ||
      (args.Values.count("base-url") && base.find(' ') != std::string::npos)) {
    fprintf(stderr, "tesseldb: %s: the base of the URLs cannot stand in a manifest (a URL is at most 255 "
                    "characters, without blanks, control characters, '\"' or '>')\n",
            VisibleText(base).c_str());
    engine.DbClose(db);
    if (!exists) rmdir(absolute);
    return 1;
  }
  const std::string infoText(infoBuffer, strnlen(infoBuffer, sizeof infoBuffer));
  std::string name, version;
  NameAndVersion(infoText.substr(0, infoText.find('\n')), &name, &version);
  if (!FitsManifest(name, NameLimit) || !FitsManifest(version, VersionLimit)) {
    fprintf(stderr, "tesseldb: %s: the database's title gives no design NAME and VERSION a manifest can hold; the "
                    "manifest names the design \"Design\"\n",
            VisibleText(name).c_str());
    name = "Design";
    version.clear();
    run.Faults = true;
  }
  bool written = true;
  for (size_t i = 0; written && i < run.Elements.size(); ++i) written = run.WriteElement(run.Elements[i]);
  engine.DbClose(db);
  if (!written) return 1;
  if (!WriteManifest(run.Dir, name, version, run.Elements, base)) return 1;
  size_t files = 0;
  for (const Element& e : run.Elements) files += e.Written ? 1 : 0;
  PrintLine("Exported %zu design elements of %s to %s", files, args.Positional[0].c_str(), dirArgument.c_str());
  PrintLine("Manifest: %s%s", base.c_str(), ManifestFile);
  return run.Faults ? 1 : 0;
}
