// The fixed records that the store keeps as blobs (the records of the meta
// table, a note's universal ID) in their on-disk form: fields in order,
// least significant byte first, without padding, whatever the host's layout
// of the structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/NotesTypes.h"

namespace store {

using RecordBytes = std::vector<unsigned char>;

// A counter or build number: 4 bytes.
RecordBytes EncodeRecord(uint32_t value);
// The schema version: 8 bytes.
RecordBytes EncodeRecord(int64_t value);
// Word 0, then word 1: 8 bytes.
RecordBytes EncodeRecord(const TimeDate& value);
// File[0], File[1], Note[0], Note[1]: 16 bytes.
RecordBytes EncodeRecord(const UniversalId& value);
// Field 1 to field 10: 40 bytes.
RecordBytes EncodeRecord(const VersionRecord& value);

// The record that EncodeRecord wrote for that type; false, with *out as it
// was, when bytes is of another size.
bool DecodeRecord(const RecordBytes& bytes, uint32_t* out);
bool DecodeRecord(const RecordBytes& bytes, int64_t* out);
bool DecodeRecord(const RecordBytes& bytes, TimeDate* out);
bool DecodeRecord(const RecordBytes& bytes, UniversalId* out);
bool DecodeRecord(const RecordBytes& bytes, VersionRecord* out);

}  // namespace store
