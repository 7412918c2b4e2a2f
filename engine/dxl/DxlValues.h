// The texts of DXL values and the item values they become: numbers as
// 8-byte doubles, date-times as the engine's TimeDate, base64 raw data, and
// the number and time lists (uint16 entry count, uint16 range count, the
// entries back to back, then the range pairs, little-endian).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/NotesTypes.h"

// Decodes base64 (whitespace between the characters is allowed, "=" only as
// padding at the end); false on anything else.
bool DecodeBase64(std::string_view text, std::vector<unsigned char>* out);

// A decimal number, surrounding whitespace allowed; false when it is not one.
bool ParseDxlNumber(std::string_view text, double* out);

// "YYYYMMDDTHHMMSS" with optional ",hh" hundredths and an optional zone
// ("Z", "+HH", "-HH", "+HHMM", "-HHMM"; none is UTC), surrounding
// whitespace allowed. False when it is not a valid date and time.
bool ParseDxlDateTime(std::string_view text, TimeDate* out);

// A date alone ("YYYYMMDD") or a time alone ("THHMMSS" with the optional
// hundredths and zone), each valid: what a TimeDate of the engine, always
// a date and a time, does not represent.
bool IsDxlDateOrTimeOnly(std::string_view text);

// 32 hexadecimal digits: the File part then the Note part, each high word first.
bool ParseDxlUnid(std::string_view text, UniversalId* out);

// "1F" or "0x1F": a 16-bit hexadecimal number.
bool ParseHex16(std::string_view text, uint16_t* out);

void AppendNumber(std::vector<unsigned char>* value, double number);
void AppendTime(std::vector<unsigned char>* value, const TimeDate& time);
// The list header for count entries and ranges pairs; the entries follow
// it, then the pairs (each two entries, low then high).
std::vector<unsigned char> ListHeader(uint16_t count, uint16_t ranges = 0);

// Appends the character of a decimal code (a <nonxmlchar>'s value) as
// UTF-8; false when the text is no code of a Unicode character.
bool AppendCharacterCode(std::string* text, std::string_view code);
