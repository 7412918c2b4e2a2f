// Status codes of signing (their texts are in the engine's table).
#pragma once

#include "platform/NotesTypes.h"

namespace SignErr {
constexpr NotesStatus NoUser = 0x0D11;    // the runtime runs for no named user, so nobody can sign
constexpr NotesStatus NoKey = 0x0D12;     // the user's ID (key pair) is missing or unreadable
constexpr NotesStatus Crypto = 0x0D13;    // the key could not be made or used
constexpr NotesStatus KeyStore = 0x0D14;  // the key files of the data directory cannot be written
}  // namespace SignErr
