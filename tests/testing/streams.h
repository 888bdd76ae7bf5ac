// Files for feeding the scanner and catching its output in-process.
#ifndef BR2NL_TESTS_STREAMS_H
#define BR2NL_TESTS_STREAMS_H

#include <cstdio>
#include <functional>
#include <string>

namespace br2nl::testing {

// An anonymous temporary file holding `bytes`, positioned at its start.
std::FILE* file_with(const std::string& bytes);

// Everything written to `f` so far; leaves the position at the end.
std::string contents_of(std::FILE* f);

// An unbuffered stream that appends every byte written to it to `*sink`
// and then calls `on_write`, if set, with the bytes of that write. Pointed
// to by yyout, it shows each block the scanner hands over.
std::FILE* hook_stream(std::string* sink, std::function<void(const std::string&)> on_write = nullptr);

// Calls yylex() until it returns 0, on whatever buffer or yyin the test has
// set up, with yyout a hook_stream() over `sink` and `on_write`.
void scan_into(std::string* sink, std::function<void(const std::string&)> on_write = nullptr);

// Calls yylex() until it returns 0, on whatever buffer or yyin the test has
// set up, and returns what was written to yyout. With `on_tag`, scans as
// yylex() does but token by token, without the block path, and runs
// `on_tag` right after each tag rule's action, in the state a rule action
// sees: yytext is the tag, terminated in place, and the byte behind it
// waits in yy_hold_char.
std::string scan_to_end(const std::function<void()>& on_tag = nullptr);

// Scans `input` with yylex() until it returns 0 and returns what was written
// to yyout. With capacity 0 the input comes through yyrestart() on a stream
// buffer of the default capacity; otherwise through a buffer created with
// that capacity. Either is deleted afterwards, leaving no buffer current.
std::string scan_stream(const std::string& input, int capacity = 0);

// Scans `input` from memory with yylex() until it returns 0 and returns
// what was written to yyout: a copy made by yy_scan_bytes(), or with
// kInPlace a block of the caller's, sentinels appended, through
// yy_scan_buffer(). The buffer is deleted afterwards.
enum class MemoryBuffer { kCopy, kInPlace };
std::string scan_memory(const std::string& input, MemoryBuffer kind);

}  // namespace br2nl::testing

#endif
