// Status codes of the DXL importer (their texts are in the engine's table).
#pragma once

#include "platform/NotesTypes.h"

namespace DxlErr {
constexpr NotesStatus Property = 0x0D01;    // no such importer property, or a value it does not take
constexpr NotesStatus Unreadable = 0x0D02;  // the input is not a readable XML document
}  // namespace DxlErr
