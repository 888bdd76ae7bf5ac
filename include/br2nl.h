/*
 * br2nl: a table-driven scanner that copies its input to its output,
 * replacing each "<br>" and each "<BR>" by one newline byte.
 *
 * This is the library's one public header. It compiles as C (C99 and
 * later) and as C++; every name it declares has C linkage.
 *
 * The scanner is not reentrant: all of its state lives in variables that
 * are shared by the whole process, so there is one scanner per process,
 * driven from one thread at a time.
 *
 * Errors: an operation that cannot go on (memory exhausted, a read or
 * write error, a bad argument) prints one line on standard error and ends
 * the process with exit status 2. Only yy_scan_buffer() reports a refusal
 * to its caller, by returning NULL.
 *
 * The conversion calls at the end of this header (br2nl_convert() and the
 * br2nl_stream_ calls) stand beside the scanner: they give the same output
 * for bytes in memory, keep no state but the caller's, and any number of
 * threads may call them at once. They never end the process. The calls of
 * the HTML mode (br2nl_html_convert() and the br2nl_html_stream_ calls)
 * are made the same way and convert every spelling of the tag that an
 * HTML parser reads as a line break; the scanner, yylex(), keeps to the
 * two spellings "<br>" and "<BR>".
 *
 * The manual page br2nl(3) describes every operation, who owns which
 * memory, and every message.
 */
#ifndef BR2NL_H
#define BR2NL_H

/*
 * The version of this header. The build takes the project's version from
 * these three numbers, so they are the one place to change it; the number
 * and the string below are derived from them. Test BR2NL_VERSION_NUMBER in
 * #if; compare br2nl_version() with BR2NL_VERSION_STRING to learn which
 * library was loaded at run time.
 */
#define BR2NL_VERSION_MAJOR 0
#define BR2NL_VERSION_MINOR 3
#define BR2NL_VERSION_PATCH 0
/* MAJOR * 10000 + MINOR * 100 + PATCH: 300 for 0.3.0, 10203 for 1.2.3. */
#define BR2NL_VERSION_NUMBER (BR2NL_VERSION_MAJOR * 10000 + BR2NL_VERSION_MINOR * 100 + BR2NL_VERSION_PATCH)
/* "MAJOR.MINOR.PATCH"; the helpers expand a macro before quoting it. */
#define BR2NL_QUOTE_(x) #x
#define BR2NL_EXPAND_AND_QUOTE_(x) BR2NL_QUOTE_(x)
#define BR2NL_VERSION_STRING                     \
    BR2NL_EXPAND_AND_QUOTE_(BR2NL_VERSION_MAJOR) \
    "." BR2NL_EXPAND_AND_QUOTE_(BR2NL_VERSION_MINOR) "." BR2NL_EXPAND_AND_QUOTE_(BR2NL_VERSION_PATCH)

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#if defined(__GNUC__)
#define BR2NL_API __attribute__((visibility("default")))
#else
#define BR2NL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Capacity of a buffer, and the length of a block given to yy_scan_buffer(). */
typedef uint32_t yy_size_t;

/*
 * One input buffer. Its valid text is always followed by two NUL bytes
 * (the sentinels), so the store is yy_buf_size + 2 bytes long. A NUL byte
 * before the first sentinel is ordinary input.
 *
 * While a buffer is current, the scanner keeps its live scan position and
 * count of valid bytes elsewhere; yy_buf_pos and yy_n_chars here are the
 * copy saved when the scanner last switched away from it.
 */
struct yy_buffer_state {
    FILE *yy_input_file;   /* the stream it is filled from; NULL over memory */
    char *yy_ch_buf;       /* the store: yy_buf_size + 2 bytes */
    char *yy_buf_pos;      /* saved scan position inside yy_ch_buf */
    yy_size_t yy_buf_size; /* capacity, not counting the two sentinels */
    int yy_n_chars;        /* saved count of valid bytes in the store */
    int yy_is_our_buffer;  /* 1: the scanner owns the store, may grow and free it */
    int yy_is_interactive; /* 0: blocks; 1: a terminal, one line per refill;
                              2: what has arrived (yy_set_partial_reads) */
    int yy_at_bol;         /* 1 after every flush; nothing reads it */
    int yy_fill_buffer;    /* 1: may be refilled from yy_input_file */
    int yy_buffer_status;  /* 0 fresh, 1 in use, 2 its stream has ended */
};

/* A handle on one buffer; NULL means no buffer. */
typedef struct yy_buffer_state *YY_BUFFER_STATE;

/*
 * The stream scanned when the current buffer needs a refill, and the
 * stream the output goes to. Both are NULL until the host sets them or
 * the first yylex() call makes them stdin and stdout. Every yylex() call
 * makes a NULL yyout stdout again; a refill while yyin is NULL finds the
 * end of the input. br2nl(3) lists what else a host may do with them.
 */
BR2NL_API extern FILE *yyin;
BR2NL_API extern FILE *yyout;

/*
 * The current token, terminated in place by a NUL, and its length in
 * bytes. Valid only while a rule action runs; a token may itself hold NUL
 * bytes, so yyleng is its true length.
 */
BR2NL_API extern char *yytext;
BR2NL_API extern int yyleng;

/*
 * Scans until end of input and returns 0. At the end of each input the
 * scanner calls yywrap(); it may be called again afterwards to scan
 * whatever input the host has arranged since.
 */
BR2NL_API int yylex(void);

/*
 * The end-of-input hook. Return non-zero when no input follows; return 0
 * after assigning a new stream to yyin or making another buffer current,
 * and the scan goes on there. A host may define its own, which replaces
 * the library's default; the default, and the support library's
 * (libbr2nl_support), always return 1.
 */
BR2NL_API int yywrap(void);

/*
 * Empties the current buffer and binds it to input_file, which also
 * becomes yyin. Creates a buffer of capacity 16384 when none is current.
 */
BR2NL_API void yyrestart(FILE *input_file);

/*
 * Returns a new, empty buffer of `size` bytes' capacity that reads from
 * `file`. The buffer is not made current. The scanner owns its store; a
 * size below 1 is a fatal error. Never returns NULL.
 */
BR2NL_API YY_BUFFER_STATE yy_create_buffer(FILE *file, int size);

/* Empties buffer `b` (not NULL) and binds it to `file`, which may be NULL. */
BR2NL_API void yy_init_buffer(YY_BUFFER_STATE b, FILE *file);

/*
 * Empties buffer `b`: the next scan of it starts with a refill. Does
 * nothing when `b` is NULL.
 */
BR2NL_API void yy_flush_buffer(YY_BUFFER_STATE b);

/*
 * With `on` non-zero, lets buffer `b` (not NULL) take what has arrived at
 * each refill instead of waiting for a block of 8192 bytes, when its stream
 * is a pipe, a FIFO, a socket or a character device other than a terminal.
 * The buffer then has yy_is_interactive 2. Other buffers are left as they
 * are: terminals read lines, files blocks. Bytes the stream has buffered
 * already are read first, in order. As before every read that may wait,
 * the output goes to yyout, and yyout is flushed, before a refill waits.
 * The choice lasts while the buffer stays bound to the same stream, across
 * ends of input; binding it to another one ends it. With `on` 0, the
 * buffer reads blocks again.
 */
BR2NL_API void yy_set_partial_reads(YY_BUFFER_STATE b, int on);

/* Reloads the scanner's position from the current buffer, which must exist. */
BR2NL_API void yy_load_buffer_state(void);

/*
 * Makes `new_buffer` current. The buffer that was current keeps its scan
 * position and resumes there when it is made current again. yyin becomes
 * the new buffer's stream (NULL for a buffer over memory). Switching to
 * the current buffer does nothing; switching to NULL while a buffer is
 * current is a fatal error ("bad buffer in yy_switch_to_buffer()").
 */
BR2NL_API void yy_switch_to_buffer(YY_BUFFER_STATE new_buffer);

/*
 * Releases buffer `b` and, if the scanner owns it, its store. A block
 * given to yy_scan_buffer() stays the caller's. Deleting the current
 * buffer leaves none current: the next yylex() then creates a buffer of
 * capacity 16384 on yyin (stdin when yyin is NULL). Does nothing when `b`
 * is NULL.
 */
BR2NL_API void yy_delete_buffer(YY_BUFFER_STATE b);

/*
 * Makes a new buffer over the caller's block current, to be scanned in
 * place without a copy; the buffer that was current keeps its position,
 * as with yy_switch_to_buffer(). `size` counts the whole block, whose last
 * two bytes must be NUL; the text before them may hold NUL bytes. The scan
 * writes into the block, which stays the caller's and must stay allocated
 * until the buffer is deleted. Returns NULL, changing nothing, when `size`
 * is below 2, when the last two bytes are not both NUL, or when the text is
 * longer than INT_MAX bytes.
 */
BR2NL_API YY_BUFFER_STATE yy_scan_buffer(char *base, yy_size_t size);

/*
 * Scans a private copy of the `len` bytes at `bytes`, NUL bytes included,
 * and makes it the current buffer; the buffer owns the copy. `bytes` may
 * be released as soon as the call returns. A negative `len` is a fatal
 * error ("bad buffer in yy_scan_bytes()"). Never returns NULL.
 */
BR2NL_API YY_BUFFER_STATE yy_scan_bytes(const char *bytes, int len);

/*
 * yy_scan_bytes() over the bytes of `yy_str` before its first NUL. A
 * string longer than INT_MAX bytes is a fatal error.
 */
BR2NL_API YY_BUFFER_STATE yy_scan_string(const char *yy_str);

/*
 * The version of the library that is running, as "MAJOR.MINOR.PATCH". A
 * host linked with the shared library may load a later one of the same
 * major version than the header it was compiled with.
 */
BR2NL_API const char *br2nl_version(void);

/*
 * Conversion of bytes in memory.
 *
 * Each "<br>" and "<BR>" becomes one newline and every other byte, NUL
 * bytes included, is copied: the output is exactly what yylex() writes
 * for the same bytes. The calls use no global state, no lock and no FILE,
 * allocate nothing and cannot fail, so any number of threads may convert
 * at once, each into its own output and with its own br2nl_stream.
 *
 * A null pointer through which a call would read or write is misuse: the
 * call then returns BR2NL_MISUSE and reads, writes and changes nothing.
 * So is a br2nl_stream that claims to hold more than BR2NL_HELD_MAX
 * bytes, as one never initialised or overwritten may: it stays misused
 * until br2nl_stream_init() makes it ready again.
 */

/* The result of misuse. No conversion writes that many bytes. */
#define BR2NL_MISUSE ((size_t)-1)

/*
 * The most bytes a br2nl_stream holds back at the end of a piece: the
 * first bytes of a tag that the piece cut off ("<", "<b", "<BR", ...).
 */
#define BR2NL_HELD_MAX 3

/*
 * Converts the whole input, the `len` bytes at `in`, into `out`.
 *
 * Writes at most `len` bytes: `out` needs no more room than the input
 * takes, and may be `in` itself, which converts in place, or lie before
 * `in` in the same array; it must not lie behind `in` within the input.
 * Returns the number of bytes written. With `len` 0 it writes nothing and
 * returns 0, whatever the pointers. Returns BR2NL_MISUSE when `len` is
 * not 0 and `in` or `out` is NULL.
 */
BR2NL_API size_t br2nl_convert(char *out, const char *in, size_t len);

/*
 * The state of a conversion whose input arrives in pieces: the bytes a
 * piece has cut off from a tag, which only the next piece can decide. Its
 * size is fixed, so it can live anywhere, on the stack too. Its fields
 * are private: only the calls below read or change them. It owns no
 * memory; one that is no longer needed is simply dropped.
 */
struct br2nl_stream {
    char held[BR2NL_HELD_MAX]; /* private: the first bytes of a tag, held back */
    unsigned char held_count;  /* private: how many of them, 0 to BR2NL_HELD_MAX */
};
typedef struct br2nl_stream br2nl_stream;

/*
 * Makes `stream` ready for a new input: it holds nothing. Call it before
 * the first piece. Does nothing when `stream` is NULL.
 */
BR2NL_API void br2nl_stream_init(br2nl_stream *stream);

/*
 * Converts the next piece of the input, the `len` bytes at `in` (any
 * number, 0 included), into `out`.
 *
 * Writes what the piece decides: first the bytes held back from the
 * pieces before, once the piece shows whether they begin a tag, then the
 * piece's own converted bytes. Holds back the bytes at the end of the
 * piece that begin a tag without finishing it, at most BR2NL_HELD_MAX.
 * Splitting an input anywhere gives the output of br2nl_convert() on it
 * whole. Writes at most `len` + BR2NL_HELD_MAX bytes, the room `out`
 * needs; `out` must not overlap the input, except that it may lie
 * BR2NL_HELD_MAX or more bytes before `in` in the same array (an input
 * read in behind that much room converts in place). Returns the number
 * of bytes written. With `len` 0 it writes nothing and returns 0.
 * Returns BR2NL_MISUSE, changing nothing, when `stream` is NULL or holds
 * more than BR2NL_HELD_MAX bytes, or when `len` is not 0 and `in` or
 * `out` is NULL.
 *
 * Next: call it with the next piece, or br2nl_stream_finish() when the
 * input has ended.
 */
BR2NL_API size_t br2nl_stream_convert(br2nl_stream *stream, char *out, const char *in, size_t len);

/*
 * Ends the input: writes into `out` the bytes `stream` holds back,
 * unchanged (a tag that the input ends before it is finished is no tag),
 * and returns their number, at most BR2NL_HELD_MAX. The stream is then
 * ready for a new input, as after br2nl_stream_init(). Returns
 * BR2NL_MISUSE, changing nothing, when `stream` or `out` is NULL, or when
 * `stream` holds more than BR2NL_HELD_MAX bytes.
 */
BR2NL_API size_t br2nl_stream_finish(br2nl_stream *stream, char *out);

/*
 * Conversion in HTML mode.
 *
 * Each line-break tag as an HTML parser reads it becomes one newline, and
 * every other byte is copied: "<", maybe "/", "b" or "B", "r" or "R",
 * then either ">" at once, or TAB, LF, FF, CR, SPACE or "/" and the tag's
 * attributes up to the first ">" that is not inside a quoted value. A
 * quote opens a value only where one begins, after the "=" behind an
 * attribute's name and any whitespace, and the same quote closes it. So <br/>, <BR />, </br>, <br clear="all"> and
 * <br title="a>b"> are tags; <brx> and < br> are not. A tag
 * is at most 256 bytes long, ">" included: a longer one, or one that the
 * input ends inside, is no tag, and the bytes behind its "<" are read
 * again as text, in which a tag may begin. Nothing of the document's
 * structure is read: a tag inside a comment, a script or another tag's
 * attribute value converts too.
 *
 * The calls have the guarantees of the ones above: no global state, no
 * lock, no allocation, no failure but misuse, and the same misuse
 * (BR2NL_MISUSE, changing nothing) for null pointers and for a
 * br2nl_html_stream that claims to hold more than BR2NL_HTML_HELD_MAX
 * bytes.
 */

/*
 * The most bytes a br2nl_html_stream holds back at the end of a piece:
 * a tag's first bytes that the piece cut off before they are decided,
 * one fewer than the longest tag.
 */
#define BR2NL_HTML_HELD_MAX 255

/*
 * Converts the whole input, the `len` bytes at `in`, into `out`, in HTML
 * mode. Writes at most `len` bytes; `out` may be `in` itself (in place)
 * or lie before `in` in the same array, but not behind `in` within the
 * input. Returns the number of bytes written; 0 for `len` 0, whatever the
 * pointers; BR2NL_MISUSE when `len` is not 0 and `in` or `out` is NULL.
 */
BR2NL_API size_t br2nl_html_convert(char *out, const char *in, size_t len);

/*
 * The state of an HTML-mode conversion whose input arrives in pieces: the
 * bytes of an undecided tag that a piece has cut off. Its size is fixed,
 * so it can live anywhere, on the stack too; its fields are private; it
 * owns no memory.
 */
struct br2nl_html_stream {
    char held[BR2NL_HTML_HELD_MAX]; /* private: an undecided tag's first bytes */
    unsigned short held_count;      /* private: how many, 0 to BR2NL_HTML_HELD_MAX */
};
typedef struct br2nl_html_stream br2nl_html_stream;

/*
 * Makes `stream` ready for a new input: it holds nothing. Call it before
 * the first piece. Does nothing when `stream` is NULL.
 */
BR2NL_API void br2nl_html_stream_init(br2nl_html_stream *stream);

/*
 * Converts the next piece of the input, the `len` bytes at `in`, into
 * `out`, in HTML mode: first what the bytes held back from the pieces
 * before become once the piece decides them, then the piece's own bytes,
 * holding back from the first tag the piece leaves undecided, at most
 * BR2NL_HTML_HELD_MAX bytes. Splitting an input anywhere gives the output
 * of br2nl_html_convert() on it whole. Writes at most
 * `len` + BR2NL_HTML_HELD_MAX bytes, the room `out` needs; `out` must not
 * overlap the input, except that it may lie BR2NL_HTML_HELD_MAX or more
 * bytes before `in` in the same array. Returns the number of bytes
 * written; 0 for `len` 0. Returns BR2NL_MISUSE, changing nothing, when
 * `stream` is NULL or holds more than BR2NL_HTML_HELD_MAX bytes, or when
 * `len` is not 0 and `in` or `out` is NULL.
 */
BR2NL_API size_t br2nl_html_stream_convert(br2nl_html_stream *stream, char *out, const char *in, size_t len);

/*
 * Ends the input: writes into `out` what the bytes `stream` holds back
 * become when nothing follows them (their first "<" is no tag, but a tag
 * may begin behind it), at most BR2NL_HTML_HELD_MAX bytes, and returns
 * their number. The stream is then ready for a new input. Returns
 * BR2NL_MISUSE, changing nothing, when `stream` or `out` is NULL, or when
 * `stream` holds more than BR2NL_HTML_HELD_MAX bytes.
 */
BR2NL_API size_t br2nl_html_stream_finish(br2nl_html_stream *stream, char *out);

#ifdef __cplusplus
}
#endif

#endif /* BR2NL_H */
