#pragma once

#include "core/CMatrix43.h"
#include "core/CRecordCursor.h"
#include "core/CVector3.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Typed save and load primitives over a caller's stream. Each value has a text form (one value
// a line, C locale) and a binary form (its little-endian bytes); the text form is used when the
// call's own text flag or gSerializeText is set. A save and its load call the primitives in the
// same order with the same types, and a load stops at the first primitive that returns false.
// Floats and doubles are clamped to their finite range before they are written, so a load
// refuses a value that is not finite.

// Set at start and never cleared: every stream the program writes is in the text form.
extern bool gSerializeText;

// The cores: write (writing true) or read the value in place.
bool serializeInt(FILE* stream, int32_t& value, bool writing, bool text);
bool serializeChar(FILE* stream, char& value, bool writing, bool text);
bool serializeFloat(FILE* stream, float& value, bool writing, bool text);
bool serializeDouble(FILE* stream, double& value, bool writing, bool text);
bool serializeBool(FILE* stream, uint8_t& flag, bool writing, bool text);
// One white-space-free token, in the text form whatever the flags say. A null or empty string
// is written as "None". A read into a buffer of size bytes refuses (and consumes) a token that
// does not fit with its terminator.
bool serializeString(FILE* stream, char* buffer, size_t size, bool writing, bool text);
bool serializeVec3(FILE* stream, CVector3& v, bool writing, bool text);
// Four floats, the fourth first (a sphere's radius before its centre).
bool serializeVec4(FILE* stream, float* values, bool writing, bool text);
bool serializeMatrixRow(FILE* stream, float* row, bool writing, bool text);
bool serializeMatrix43(FILE* stream, CMatrix43& m, bool writing, bool text);

// The scalar writers write a clamped copy; the vector and matrix writers clamp the caller's own
// components, so afterwards the caller holds exactly what was written.
bool writeInt(FILE* stream, int32_t value, bool text = false);
bool writeChar(FILE* stream, char value, bool text = false);
bool writeFloat(FILE* stream, float value, bool text = false);
bool writeDouble(FILE* stream, double value, bool text = false);
bool writeBool(FILE* stream, uint8_t flag, bool text = false);
bool writeString(FILE* stream, const char* string, bool text = false);
bool writeVec3(FILE* stream, CVector3& v, bool text = false);
bool writeVec4(FILE* stream, float* values, bool text = false);
bool writeMatrixRow(FILE* stream, float* row, bool text = false);
bool writeMatrix43(FILE* stream, CMatrix43& m, bool text = false);

// A failed read leaves its target as it was.
bool readInt(FILE* stream, int32_t& value, bool text = false);
bool readChar(FILE* stream, char& value, bool text = false);
bool readFloat(FILE* stream, float& value, bool text = false);
bool readDouble(FILE* stream, double& value, bool text = false);
bool readBool(FILE* stream, uint8_t& flag, bool text = false); // stores the low byte
bool readString(FILE* stream, char* buffer, size_t size, bool text = false);
bool readVec3(FILE* stream, CVector3& v, bool text = false);
bool readVec4(FILE* stream, float* values, bool text = false);
bool readMatrixRow(FILE* stream, float* row, bool text = false);
bool readMatrix43(FILE* stream, CMatrix43& m, bool text = false);

// "version:%d" and its terminating zero byte, no line feed: the head of the AI-mesh file.
bool writeVersionLine(FILE* stream, int32_t version);
// One line with fgets (at most size - 1 characters, the line feed kept).
bool readLine(FILE* stream, char* buffer, int size, bool text = false);

// The version of a record that starts with a "version:" line (prefix compared without regard to
// case), the cursor moved past the line's line feed or zero byte; 0, the cursor unmoved, for a
// record without one.
int32_t recParseVersion(CRecordCursor& cursor);
// Values from a record line, as the stream readers take them; the text flag is not used.
bool recReadInt(CRecordCursor& cursor, int32_t& value, bool text = false);
bool recReadFloat(CRecordCursor& cursor, float& value, bool text = false);
bool recReadVec3(CRecordCursor& cursor, CVector3& v, bool text = false);

// Clamping as the writers do it: above the largest finite value to it, below its negation
// (and NaN) to the negation, magnitudes below the smallest normal value to +0.
float clampForSave(float value);
double clampForSave(double value);
