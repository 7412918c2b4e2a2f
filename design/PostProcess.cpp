// What happens to a design element after its import: the database icon is
// moved from its carrier note into the icon note, an agent's schedule gets
// its missing times, and the note is signed when signing is asked for.
#include <cstring>

#include "design/DesignManager.h"
#include "platform/NotesApi.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"
#include "runtime/NotesHandles.h"

namespace {

constexpr char CarrierTitle[] = "KV-Dummy-Carrier";
constexpr char IconBitmapItem[] = "IconBitmap";
constexpr char AssistInfoItem[] = "$AssistInfo";
constexpr uint16_t UpdateForce = 1;
constexpr uint16_t DeleteFlags = 1;

// The agent information that follows the type word of "$AssistInfo", and
// the fields of it that are completed here (little-endian).
constexpr size_t AssistInfoSize = 102;
// These offsets count from the byte after the type word, so TriggerTypeOffset 2 is byte 4 of the
// item's value.
constexpr size_t TriggerTypeOffset = 2;
constexpr size_t IntervalTypeOffset = 6;
constexpr size_t FirstTimeOffset = 10;
constexpr size_t SecondTimeOffset = 14;
constexpr uint16_t TriggerScheduled = 1;
constexpr uint32_t DefaultSecondTime = 8640000;
constexpr uint32_t DefaultFirstTime = 3110400000u;
// Goes into the field at SecondTimeOffset, as DefaultSecondTime does, but for interval types 3 and
// 4.
constexpr uint32_t DefaultRepeatCount = 3;

// Joins single bytes, so neither the machine's byte order nor the alignment of p matters: bytes 01
// 00 give 1, TriggerScheduled.
uint16_t ReadU16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const unsigned char* p) {
  // Each byte is widened before its shift, because a top byte of 128 or more would not fit a
  // signed int after << 24. DefaultFirstTime is such a value: its top byte is 0xB9.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void WriteU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Fills in the times a scheduled agent of this interval type needs; true when
// something changed.
bool CompleteSchedule(unsigned char* info) {
  if (ReadU16(info + TriggerTypeOffset) != TriggerScheduled) return false;
  uint32_t first = ReadU32(info + FirstTimeOffset);
  uint32_t second = ReadU32(info + SecondTimeOffset);
  switch (ReadU16(info + IntervalTypeOffset)) {
    case 1:
      // A value in either field counts as a schedule already set, so the default goes in only when
      // both are zero, and the first field then stays zero.
      if (first != 0 || second != 0) return false;
      WriteU32(info + SecondTimeOffset, DefaultSecondTime);
      return true;
    case 2:
      // Only the first field decides here; the second is neither tested nor changed.
      if (first != 0) return false;
      WriteU32(info + FirstTimeOffset, DefaultFirstTime);
      return true;
    case 3:
    case 4: {
      // The two fields are completed independently: first 0 with second 5 gets DefaultFirstTime
      // and keeps the 5.
      bool changed = false;
      if (first == 0) {
        WriteU32(info + FirstTimeOffset, DefaultFirstTime);
        changed = true;
      }
      if (second == 0) {
        WriteU32(info + SecondTimeOffset, DefaultRepeatCount);
        changed = true;
      }
      return changed;
    }
    default:
      return false;
  }
}

}  // namespace

int DesignManager::PostProcessElement(NoteId id, DesignElement* element, uint16_t noteClass, DbHandle database,
                                      CollectionHandle collection) {
  NotesApi& notes = Environment_->Notes();
  const bool sign = SigningAsked(element);

  if (element->Type == ElementType::DbIcon) {
    NoteId carrierId = 0;
    if (StatusCode(notes.DesignFindNote(database, CarrierTitle, NoteClass::All, &carrierId)) != 0 ||
        carrierId == 0) {
      LogMessageF(Environment_, 0, "KVR5547E: Unable to locate the icon data carrier design note.");
      return 0;
    }
    NoteHandle opened = 0;
    NotesStatus status = notes.NoteOpen(database, carrierId, 0, &opened);
    if (StatusCode(status) != 0) {
      LogMessageF(Environment_, 0, "KVR5548E: Unable to open the icon data carrier design note.");
      LogStatusText(Environment_, status);
      return 0;
    }
    NoteOwner carrier(notes, opened);
    opened = 0;
    status = notes.NoteOpen(database, SpecialNote::Icon, 0, &opened);
    if (StatusCode(status) != 0) {
      carrier.Close();
      LogMessageF(Environment_, 0, "KVR5549E: Unable to open the database icon note.");
      LogStatusText(Environment_, status);
      return 0;
    }
    NoteOwner icon(notes, opened);
    // Every failure from here on closes both notes before it reports.
    auto fail = [&](NotesStatus failure, const char* message) {
      icon.Close();
      carrier.Close();
      LogMessageF(Environment_, 0, "%s", message);
      LogStatusText(Environment_, failure);
      return 0;
    };
    status = notes.ItemDelete(icon.Get(), IconBitmapItem);
    if (StatusCode(status) != 0)
      return fail(status, "KVR5550E: Unable to remove the icon bitmap item from the icon note.");
    BlockId item = {};
    BlockId value = {};
    uint16_t type = 0;
    uint32_t length = 0;
    status = notes.ItemInfo(carrier.Get(), IconBitmapItem, &item, &type, &value, &length);
    if (StatusCode(status) != 0)
      return fail(status, "KVR5551E: Unable to get icon bitmap info from the carrier note.");
    status = notes.ItemCopy(icon.Get(), item);
    if (StatusCode(status) != 0)
      return fail(status, "KVR5552E: Unable to copy the icon bitmap item to the icon note.");
    if (sign) {
      status = notes.NoteSign(icon.Get());
      if (StatusCode(status) != 0) {
        icon.Close();
        carrier.Close();
        LogMessageF(Environment_, 0, "KVR5563E: Failed to '%s' Design Element '%s' with NoteID 0x%.4X.", "sign",
                    element->Name, SpecialNote::Icon);
        LogStatusText(Environment_, status);
        return 0;
      }
      LogVerboseF(Environment_, 0, "KVR5640I: Design Element '%s' (Note ID: 0x%.4X) has been signed by '%s'.",
                  element->Name, SpecialNote::Icon, Environment_->AbbreviatedUserName);
    }
    status = notes.NoteUpdate(icon.Get(), UpdateForce);
    if (StatusCode(status) != 0)
      return fail(status, "KVR5552E: Unable to copy the icon bitmap item to the icon note.");
    icon.Close();
    carrier.Close();
    status = notes.NoteDelete(database, carrierId, DeleteFlags);
    if (StatusCode(status) != 0) {
      LogMessageF(Environment_, 0, "KVR5553E: Unable to delete the icon data carrier design note.");
      LogStatusText(Environment_, status);
      return 0;
    }
    return 1;
  }

  NoteId target = id;
  if (element->Type == ElementType::HelpAbout) {
    target = SpecialNote::About;
  } else if (element->Type == ElementType::HelpUsing) {
    target = SpecialNote::Using;
  } else if (target == 0) {
    if (!FindDesignElement(collection, element, noteClass, database, &target) || target == 0) {
      LogMessageF(Environment_, 0, "KVR5561E: Unable to find newly imported Design Element '%s'.", element->Name);
      return 0;
    }
    LogMessageF(Environment_, 0, "KVR5565T: Search for Design Element '%s' found Note ID: 0x%.4X.", element->Name,
                target);
  }

  if (element->Type == ElementType::Agent) FixAgentSchedule(target, database);
  if (!sign) return 1;

  auto failed = [&](const char* step, NotesStatus failure) {
    LogMessageF(Environment_, 0, "KVR5563E: Failed to '%s' Design Element '%s' with NoteID 0x%.4X.", step,
                element->Name, target);
    LogStatusText(Environment_, failure);
    return 0;
  };
  const bool plainOpen = element->Type == ElementType::View || element->Type == ElementType::Agent ||
                         element->Type == ElementType::Library;
  NoteHandle opened = 0;
  NotesStatus status = notes.NoteOpen(database, target, plainOpen ? 0 : 4, &opened);
  if (StatusCode(status) != 0) return failed("open", status);
  NoteOwner note(notes, opened);
  status = notes.NoteSign(note.Get());
  if (StatusCode(status) != 0) return failed("sign", status);
  LogVerboseF(Environment_, 0, "KVR5640I: Design Element '%s' (Note ID: 0x%.4X) has been signed by '%s'.",
              element->Name, target, Environment_->AbbreviatedUserName);
  status = notes.NoteUpdate(note.Get(), UpdateForce);
  if (StatusCode(status) != 0) return failed("save", status);
  status = note.Close();
  if (StatusCode(status) != 0) return failed("close", status);
  return 1;
}

void DesignManager::FixAgentSchedule(NoteId id, DbHandle database) {
  if (id == 0) return;
  NotesApi& notes = Environment_->Notes();
  NoteHandle opened = 0;
  NotesStatus status = notes.NoteOpen(database, id, 0, &opened);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5530E: Failed to open a design note (Note ID: 0x%.4X) for post processing.", id);
    LogStatusText(Environment_, status);
    return;
  }
  NoteOwner note(notes, opened);
  BlockId item = {};
  BlockId value = {};
  uint16_t type = 0;
  uint32_t length = 0;
  status = notes.ItemInfo(note.Get(), AssistInfoItem, &item, &type, &value, &length);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0,
                "KVR5531E: Failed to read the $AssistInfo structure item from an agent note (Note ID: 0x%.4X).", id);
    LogStatusText(Environment_, status);
    return;
  }
  // A value too short to hold the whole structure is left as it is.
  unsigned char info[AssistInfoSize];
  auto* bytes = static_cast<unsigned char*>(notes.BlockLock(value));
  const bool whole = bytes != nullptr && length >= sizeof(uint16_t) + AssistInfoSize;
  if (whole) memcpy(info, bytes + sizeof(uint16_t), AssistInfoSize);
  notes.BlockUnlock(value);
  if (!whole || !CompleteSchedule(info)) return;
  bytes = static_cast<unsigned char*>(notes.BlockLock(value));
  if (bytes != nullptr) memcpy(bytes + sizeof(uint16_t), info, AssistInfoSize);
  notes.BlockUnlock(value);
  status = notes.NoteUpdate(note.Get(), UpdateForce);
  if (StatusCode(status) != 0) {
    LogMessageF(Environment_, 0, "KVR5532E: Failed to update a design note (Note ID: 0x%.4X) after post processing.",
                id);
    LogStatusText(Environment_, status);
  }
}
