// The pieces of the resource loader below its interface: the source texts,
// the readers of each kind and the whole-load loop.
#pragma once

#include <cstdint>

#include "platform/NotesTypes.h"

class ExecEnvironment;
class KVResource;
class KVResourceLoader;

// The file path of a file source: the source less a leading "file://"
// (recognised as ClassifySource does).
const char* FileSourcePath(const char* source);

// Refuses (with KVR7011E) a source too long for a resource's text fields.
bool SourceFits(ExecEnvironment* env, const char* source);

// The application resource loaded whole: its bytes and a zero byte in an
// unlocked block owned by the caller, or 0 after its message.
MemHandle LoadApplicationResource(ExecEnvironment* env, const char* source);

// The length of the file at path when it is a regular file, false when it is
// not one or cannot be looked at (its read then says why). The file may
// still change before it is read.
bool RegularFileLength(const char* path, uint64_t* length);

// Up to length bytes of the file (opened at the first read); 0 at the end
// or after a logged failure, with the stream closed.
uint32_t ReadFileResource(KVResource* resource, unsigned char* buffer, uint32_t length);

// Up to length unserved bytes of the memory resource's block; 0 when all
// have been served.
uint32_t ReadMemoryResource(KVResource* resource, unsigned char* buffer, uint32_t length);

enum class WholeLoadKind { File, Url };

// The most a whole load takes: 64 MiB holds a design manifest of 256 sets
// of 256 elements with every line at its longest, and then some. A source
// that goes on past it is refused as soon as it does (KVR7080E).
constexpr uint32_t WholeLoadLimit = 64u << 20;

// The whole content of a file or URL source in an unlocked block owned by
// the caller, or 0 after its message. A regular file is read in one piece
// into a block of its length; a source of unknown length into a block
// grown step by step as it comes in.
MemHandle LoadWhole(KVResourceLoader* loader, const char* source, WholeLoadKind kind);
