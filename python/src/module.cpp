// br2nl._br2nl: the conversion calls of br2nl.h for Python objects.
//
// The module keeps no state of its own: every call converts into an
// object it has just made, and a Stream carries its br2nl_stream. So any
// number of threads may convert at once, and a large input converts with
// the GIL released.
//
// A str converts in its own storage. Its code units are Latin-1 (one
// byte), UCS-2 or UCS-4, and a tag is four code units, whatever their
// width. One-byte text is converted as bytes by the library. Wider text
// goes through the block paths over code units (text_units.h): the tags
// and the newline are ASCII, so the text that remains keeps its widest
// character, and the result has the input's kind.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "br2nl.h"
#include "text_units.h"

namespace {

using br2nl::python::Mode;
using br2nl::python::UnitsConverted;

// Below this, releasing and taking back the GIL costs more than a thread
// gains by converting in parallel.
constexpr Py_ssize_t RELEASE_GIL_FROM = 64 * 1024;

size_t library_convert(Mode mode, char* out, const char* in, size_t len) {
    return mode == Mode::HTML ? br2nl_html_convert(out, in, len) : br2nl_convert(out, in, len);
}

// The library's conversion with the GIL released when the input is large
// enough. `out` may be `in` (in place); the bytes are not Python objects'
// headers, which only the thread holding the GIL may touch.
Py_ssize_t convert_bytes(Mode mode, char* out, const char* in, Py_ssize_t len) {
    const auto n = static_cast<size_t>(len);
    if (len < RELEASE_GIL_FROM) return static_cast<Py_ssize_t>(library_convert(mode, out, in, n));
    size_t written;
    Py_BEGIN_ALLOW_THREADS
    written = library_convert(mode, out, in, n);
    Py_END_ALLOW_THREADS
    return static_cast<Py_ssize_t>(written);
}

// Strings up to this many bytes convert on the stack first, and the
// result is made at its final size: no second allocation, no copy to
// shrink it, and nothing at all for a string whose '<' begins no tag.
constexpr Py_ssize_t SHORT_STRING = 4096;

// The end of a conversion into `result`, made at the input's length `len`
// and holding `written` bytes or code units now: `unchanged` (a new
// reference) in its place when no tag was found and the input itself may
// be returned, else `result` cut to its length by `resize`
// (_PyBytes_Resize or PyUnicode_Resize, which free it when they fail).
PyObject* finished(PyObject* result, Py_ssize_t len, Py_ssize_t written, PyObject* unchanged,
                   int (*resize)(PyObject**, Py_ssize_t)) {
    if (written == len) {
        if (!unchanged) return result;
        Py_DECREF(result);
        return Py_NewRef(unchanged);
    }
    if (resize(&result, written) < 0) return nullptr;
    return result;
}

// Bytes `in` converted into a new bytes object; `unchanged` is returned
// instead (with a new reference) when the input holds no tag, as
// bytes.replace returns its input. `unchanged` may be null.
PyObject* converted_bytes(Mode mode, const char* in, Py_ssize_t len, PyObject* unchanged) {
    // Most short strings of a column hold no '<' at all; they cost a scan.
    const void* first = std::memchr(in, br2nl::TAG_BEGIN, static_cast<size_t>(len));
    if (!first && unchanged) return Py_NewRef(unchanged);
    const Py_ssize_t before = first ? static_cast<const char*>(first) - in : len;
    if (len <= SHORT_STRING) {
        char out[SHORT_STRING];
        const Py_ssize_t written = before + convert_bytes(mode, out, in + before, len - before);
        if (written == len && unchanged) return Py_NewRef(unchanged);
        PyObject* const result = PyBytes_FromStringAndSize(nullptr, written);
        if (!result) return nullptr;
        std::memcpy(PyBytes_AS_STRING(result), in, static_cast<size_t>(before));
        std::memcpy(PyBytes_AS_STRING(result) + before, out, static_cast<size_t>(written - before));
        return result;
    }
    PyObject* const result = PyBytes_FromStringAndSize(nullptr, len);
    if (!result) return nullptr;
    char* const out = PyBytes_AS_STRING(result);
    std::memcpy(out, in, static_cast<size_t>(before));
    const Py_ssize_t written = before + convert_bytes(mode, out + before, in + before, len - before);
    return finished(result, len, written, unchanged, _PyBytes_Resize);
}

template <typename Unit>
UnitsConverted convert_units_released(Mode mode, const void* in, Py_ssize_t len, bool input_ends, void* out) {
    const auto* const units = static_cast<const Unit*>(in);
    auto* const units_out = static_cast<Unit*>(out);
    if (len * static_cast<Py_ssize_t>(sizeof(Unit)) < RELEASE_GIL_FROM)
        return br2nl::python::convert_units(mode, units, len, input_ends, units_out);
    UnitsConverted converted;
    Py_BEGIN_ALLOW_THREADS
    converted = br2nl::python::convert_units(mode, units, len, input_ends, units_out);
    Py_END_ALLOW_THREADS
    return converted;
}

// The `len` code units of the given kind at `in` converted into `out`,
// which has room for as many; stops as convert_units() does when the
// input does not end with them. A whole one-byte text is bytes to the
// library: its code units are the bytes of the same values.
UnitsConverted convert_kind(Mode mode, int kind, const void* in, Py_ssize_t len, bool input_ends, void* out) {
    switch (kind) {
    case PyUnicode_1BYTE_KIND:
        if (input_ends) {
            const Py_ssize_t written = convert_bytes(mode, static_cast<char*>(out), static_cast<const char*>(in), len);
            // The library does not say what its tags held: in the HTML
            // mode, any byte.
            return {len, written, mode == Mode::HTML ? 0xffu : 0u};
        }
        return convert_units_released<Py_UCS1>(mode, in, len, input_ends, out);
    case PyUnicode_2BYTE_KIND:
        return convert_units_released<Py_UCS2>(mode, in, len, input_ends, out);
    default:
        return convert_units_released<Py_UCS4>(mode, in, len, input_ends, out);
    }
}

// Whether one of the `n` code units at `data` lies above `bound`. The
// search stops at the first, which text of a wide kind has near its start.
template <typename Unit>
bool any_unit_above(const void* data, Py_ssize_t n, Py_UCS4 bound) {
    const auto* const units = static_cast<const Unit*>(data);
    return std::any_of(units, units + n, [bound](Unit u) { return u > bound; });
}

// Whether the `n` code units of `kind` at `data` need that kind, of a str
// whose kind allows `max_char`: a str is always of the narrowest kind that
// holds its characters, and an ASCII one is another layout from a one-byte
// str that is not.
bool need_their_kind(int kind, Py_UCS4 max_char, const void* data, Py_ssize_t n) {
    switch (kind) {
    case PyUnicode_1BYTE_KIND:
        return max_char <= 0x7f || any_unit_above<Py_UCS1>(data, n, 0x7f);
    case PyUnicode_2BYTE_KIND:
        return any_unit_above<Py_UCS2>(data, n, 0xff);
    default:
        return any_unit_above<Py_UCS4>(data, n, 0xffff);
    }
}

// Whether a conversion of a text whose kind allows `max_char` may have
// left out the last character that needed the kind: the text had one
// (every str is of the narrowest kind that holds its characters, and an
// ASCII one of a layout of its own), and only one that a converted tag
// held can be gone, a character above 127 in an attribute of the HTML
// mode's, or one of the units left unread. So the result is searched only
// when those held a character that a narrower kind lacks.
bool may_narrow(Py_UCS4 max_char, Py_UCS4 widest_left_out) {
    switch (max_char) {
    case 0x7f:
        return false;
    case 0xff:
        return widest_left_out > 0x7f;
    case 0xffff:
        return widest_left_out > 0xff;
    default:
        return widest_left_out > 0xffff;
    }
}

// A new str of the `converted` code units of `kind` at `units`, of a text
// whose kind allows `max_char`.
PyObject* str_of_units(int kind, Py_UCS4 max_char, const void* units, const UnitsConverted& converted) {
    const Py_ssize_t n = converted.written;
    if (may_narrow(max_char, converted.widest_left_out) && !need_their_kind(kind, max_char, units, n))
        return PyUnicode_FromKindAndData(kind, units, n);
    PyObject* const result = PyUnicode_New(n, max_char);
    if (result) std::memcpy(PyUnicode_DATA(result), units, static_cast<size_t>(n * kind));
    return result;
}

// As finished(), for a str made with the input's kind, `len` units, into
// which `converted` wrote: copied into a str of a narrower kind when it no
// longer needs its own.
PyObject* finished_str(PyObject* result, Py_ssize_t len, const UnitsConverted& converted, PyObject* unchanged) {
    const int kind = PyUnicode_KIND(result);
    const Py_UCS4 max_char = PyUnicode_MAX_CHAR_VALUE(result);
    const Py_ssize_t written = converted.written;
    if (may_narrow(max_char, converted.widest_left_out) &&
        !need_their_kind(kind, max_char, PyUnicode_DATA(result), written)) {
        PyObject* const narrower = PyUnicode_FromKindAndData(kind, PyUnicode_DATA(result), written);
        Py_DECREF(result);
        return narrower;
    }
    return finished(result, len, written, unchanged, PyUnicode_Resize);
}

// The str `s` converted. Returns `s` itself when it holds no tag and is a
// str, not a subclass, as str.replace does.
PyObject* converted_str(Mode mode, PyObject* s) {
#if PY_VERSION_HEX < 0x030C0000
    if (PyUnicode_READY(s) < 0) return nullptr;
#endif
    const Py_ssize_t len = PyUnicode_GET_LENGTH(s);
    const int kind = PyUnicode_KIND(s);
    const void* const data = PyUnicode_DATA(s);
    const bool exact = PyUnicode_CheckExact(s);
    if (kind == PyUnicode_1BYTE_KIND && exact && !std::memchr(data, br2nl::TAG_BEGIN, static_cast<size_t>(len)))
        return Py_NewRef(s);
    // The result is made with the input's kind, which holds all that is
    // left of it: only tags are removed, and only newlines written.
    const Py_UCS4 max_char = PyUnicode_MAX_CHAR_VALUE(s);
    if (len * kind <= SHORT_STRING) {
        alignas(Py_UCS4) char out[SHORT_STRING];
        const UnitsConverted converted = convert_kind(mode, kind, data, len, true, out);
        if (converted.written == len && exact) return Py_NewRef(s);
        return str_of_units(kind, max_char, out, converted);
    }
    PyObject* const result = PyUnicode_New(len, max_char);
    if (!result) return nullptr;
    const UnitsConverted converted = convert_kind(mode, kind, data, len, true, PyUnicode_DATA(result));
    return finished_str(result, len, converted, exact ? s : nullptr);
}

// An attribute of the module `module` when that module is loaded already,
// else null, with no error set: without the module loaded, no object can
// be of its types or be its values. The reference is borrowed from the
// module, which holds it.
PyObject* loaded_attribute(const char* module, const char* name) {
    PyObject* const modules = PySys_GetObject("modules");
    PyObject* const loaded = modules ? PyDict_GetItemString(modules, module) : nullptr;
    if (!loaded) return nullptr;
    PyObject* const attribute = PyObject_GetAttrString(loaded, name);
    if (!attribute) {
        // A module still being imported, or one without it.
        PyErr_Clear();
        return nullptr;
    }
    Py_DECREF(attribute);
    return attribute;
}

// Whether `obj` is a NumPy scalar (numpy.generic). Each has the buffer
// protocol, but its bytes are its value in the machine's form, not text.
bool is_numpy_scalar(PyObject* obj) {
    PyObject* const generic = loaded_attribute("numpy", "generic");
    return generic && PyType_Check(generic) && PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(generic));
}

PyObject* wrong_type(PyObject* obj, const char* wanted) {
    return PyErr_Format(PyExc_TypeError, "%s is required, not '%.200s'", wanted, Py_TYPE(obj)->tp_name);
}

// A bytes-like object converted to new bytes; a buffer that is not
// contiguous is made so first, as bytes() would.
PyObject* converted_buffer(Mode mode, PyObject* obj) {
    Py_buffer view;
    if (PyObject_GetBuffer(obj, &view, PyBUF_FULL_RO) < 0) return nullptr;
    PyObject* result;
    if (PyBuffer_IsContiguous(&view, 'C')) {
        result = converted_bytes(mode, static_cast<const char*>(view.buf), view.len, nullptr);
    } else {
        char* copy = static_cast<char*>(PyMem_Malloc(view.len > 0 ? static_cast<size_t>(view.len) : 1));
        if (!copy) {
            result = PyErr_NoMemory();
        } else if (PyBuffer_ToContiguous(copy, &view, view.len, 'C') < 0) {
            result = nullptr;
        } else {
            result = converted_bytes(mode, copy, view.len, nullptr);
        }
        PyMem_Free(copy);
    }
    PyBuffer_Release(&view);
    return result;
}

PyObject* converted(Mode mode, PyObject* obj) {
    if (PyBytes_CheckExact(obj)) return converted_bytes(mode, PyBytes_AS_STRING(obj), PyBytes_GET_SIZE(obj), obj);
    if (PyUnicode_Check(obj)) return converted_str(mode, obj);
    // numpy.bytes_ is bytes, and numpy.str_ a str; no other scalar is text.
    if (PyObject_CheckBuffer(obj) && (PyBytes_Check(obj) || !is_numpy_scalar(obj))) return converted_buffer(mode, obj);
    return wrong_type(obj, "a str or a bytes-like object");
}

// The arguments of every call: exactly `wanted` positional ones, then the
// keyword `html` alone, which chooses the mode by its truth.
bool parse_arguments(const char* name, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, Py_ssize_t wanted,
                     Mode* mode) {
    if (nargs != wanted) {
        PyErr_Format(PyExc_TypeError, "%s() takes %zd positional argument%s (%zd given)", name, wanted,
                     wanted == 1 ? "" : "s", nargs);
        return false;
    }
    *mode = Mode::DEFAULT;
    const Py_ssize_t keywords = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t i = 0; i < keywords; ++i) {
        PyObject* const keyword = PyTuple_GET_ITEM(kwnames, i);
        if (keywords > 1 || PyUnicode_CompareWithASCIIString(keyword, "html") != 0) {
            PyErr_Format(PyExc_TypeError, "%s() takes the keyword argument 'html' alone, not %R", name, kwnames);
            return false;
        }
        const int html = PyObject_IsTrue(args[nargs + i]);
        if (html < 0) return false;
        *mode = html ? Mode::HTML : Mode::DEFAULT;
    }
    return true;
}

// A function of the module that takes the keyword `html`.
template <PyObject* (*function)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)>
PyMethodDef method(const char* name, const char* doc) {
    return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)), METH_FASTCALL | METH_KEYWORDS,
            doc};
}

PyObject* convert(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Mode mode;
    if (!parse_arguments("convert", args, nargs, kwnames, 1, &mode)) return nullptr;
    return converted(mode, args[0]);
}

PyObject* convert_into(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Mode mode;
    if (!parse_arguments("convert_into", args, nargs, kwnames, 2, &mode)) return nullptr;
    Py_buffer in;
    if (PyObject_GetBuffer(args[0], &in, PyBUF_SIMPLE) < 0) return nullptr;
    Py_buffer out;
    if (PyObject_GetBuffer(args[1], &out, PyBUF_WRITABLE) < 0) {
        PyBuffer_Release(&in);
        return nullptr;
    }
    const char* const source = static_cast<const char*>(in.buf);
    char* const target = static_cast<char*>(out.buf);
    PyObject* result = nullptr;
    if (out.len < in.len) {
        PyErr_Format(PyExc_ValueError, "the output has room for %zd bytes, the input has %zd", out.len, in.len);
    } else if (target > source && target < source + in.len) {
        // Each byte is read before it is written only when the output
        // starts at or before the input.
        PyErr_SetString(PyExc_ValueError, "the output starts inside the input, behind its first byte");
    } else {
        result = PyLong_FromSsize_t(convert_bytes(mode, target, source, in.len));
    }
    PyBuffer_Release(&out);
    PyBuffer_Release(&in);
    return result;
}

PyObject* convert_in_place(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Mode mode;
    if (!parse_arguments("convert_in_place", args, nargs, kwnames, 1, &mode)) return nullptr;
    Py_buffer view;
    if (PyObject_GetBuffer(args[0], &view, PyBUF_WRITABLE) < 0) return nullptr;
    char* const buf = static_cast<char*>(view.buf);
    const Py_ssize_t written = convert_bytes(mode, buf, buf, view.len);
    PyBuffer_Release(&view);
    return PyLong_FromSsize_t(written);
}

// pandas' own missing values, pandas.NA (the missing value of its string
// and nullable columns) and pandas.NaT.
bool is_pandas_missing(PyObject* item) {
    for (const char* name : {"NA", "NaT"})
        if (item == loaded_attribute("pandas", name)) return true;
    return false;
}

// NumPy's missing values, NaN of every float type and NaT of datetime64
// and timedelta64: the scalars that are not equal to themselves.
bool is_numpy_missing(PyObject* item) {
    if (!is_numpy_scalar(item)) return false;
    // Not PyObject_RichCompareBool, which takes an object to equal itself.
    PyObject* const unequal = PyObject_RichCompare(item, item, Py_NE);
    const int missing = unequal ? PyObject_IsTrue(unequal) : -1;
    Py_XDECREF(unequal);
    if (missing < 0) PyErr_Clear();  // not missing; converted() refuses it
    return missing > 0;
}

// A missing value of a column: None, a float NaN (NumPy's float64 is a
// float), another NumPy missing value, pandas.NA or pandas.NaT.
bool is_missing(PyObject* item) {
    if (item == Py_None) return true;
    if (PyFloat_Check(item)) return std::isnan(PyFloat_AS_DOUBLE(item));
    return is_numpy_missing(item) || is_pandas_missing(item);
}

PyObject* converted_cell(Mode mode, PyObject* item) {
    // Text and bytes, nearly every cell, are never missing: no search.
    if (PyUnicode_Check(item) || PyBytes_Check(item) || !is_missing(item)) return converted(mode, item);
    return Py_NewRef(item);
}

PyObject* convert_cell(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Mode mode;
    if (!parse_arguments("convert_cell", args, nargs, kwnames, 1, &mode)) return nullptr;
    return converted_cell(mode, args[0]);
}

// convert_cell(item, html=True) with one argument, as a NumPy ufunc calls
// it: no keyword to pass a million times.
PyObject* convert_html_cell(PyObject*, PyObject* item) { return converted_cell(Mode::HTML, item); }

// The items of `items` in a list or tuple that no other thread can change.
// A large item converts with the GIL released, and another thread may
// then empty a list that the caller passed: a tuple of the items holds
// every one of them, and its array of them, until the call ends.
PyObject* items_held(PyObject* items) {
    PyObject* const seq = PySequence_Fast(items, "convert_all() needs an iterable of str or bytes-like objects");
    // PySequence_Fast returns a list or tuple given as it is, or a new list
    // that only this call knows.
    if (!seq || seq != items || !PyList_Check(seq)) return seq;
    PyObject* const held = PyList_AsTuple(seq);
    Py_DECREF(seq);
    return held;
}

PyObject* convert_all(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Mode mode;
    if (!parse_arguments("convert_all", args, nargs, kwnames, 1, &mode)) return nullptr;
    PyObject* const seq = items_held(args[0]);
    if (!seq) return nullptr;
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq);
    PyObject** const in = PySequence_Fast_ITEMS(seq);
    PyObject* const result = PyList_New(n);
    if (!result) {
        Py_DECREF(seq);
        return nullptr;
    }
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* const item = in[i];
        PyObject* const out = converted_cell(mode, item);
        if (!out) {
            Py_DECREF(result);
            Py_DECREF(seq);
            return nullptr;
        }
        PyList_SET_ITEM(result, i, out);
    }
    Py_DECREF(seq);
    return result;
}

// --- Stream -------------------------------------------------------------

// What the pieces of the input a stream is converting are: the first
// piece says, and every later one must be the same, until finish().
enum class Pieces { NONE_YET, BYTES, TEXT };

struct Stream {
    PyObject_HEAD
    Mode mode;
    Pieces pieces;
    // The library's state for bytes, of the stream's mode.
    br2nl_stream bytes;
    br2nl_html_stream html;
    // For text, the code units from the first undecided candidate on, a
    // str of at most BR2NL_HTML_HELD_MAX of them; null when there are none.
    PyObject* held_text;
    // Set while a piece converts with the GIL released, so that another
    // thread cannot change the state under it.
    bool busy;
};

bool claim(Stream* self) {
    if (self->busy) {
        PyErr_SetString(PyExc_RuntimeError, "the Stream is converting in another thread");
        return false;
    }
    self->busy = true;
    return true;
}

// Makes `self` hold nothing, as a new stream does.
void reset(Stream* self) {
    br2nl_stream_init(&self->bytes);
    br2nl_html_stream_init(&self->html);
    Py_CLEAR(self->held_text);
    self->pieces = Pieces::NONE_YET;
}

int Stream_init(PyObject* obj, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"html", nullptr};
    int html = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|$p:Stream", const_cast<char**>(keywords), &html)) return -1;
    auto* const self = reinterpret_cast<Stream*>(obj);
    if (!claim(self)) return -1;
    self->mode = html ? Mode::HTML : Mode::DEFAULT;
    reset(self);
    self->busy = false;
    return 0;
}

void Stream_dealloc(PyObject* obj) {
    PyTypeObject* const type = Py_TYPE(obj);
    Py_XDECREF(reinterpret_cast<Stream*>(obj)->held_text);
    type->tp_free(obj);
    Py_DECREF(type);  // a heap type's instances hold a reference to it
}

size_t library_stream_convert(Stream* self, char* out, const char* in, size_t len) {
    return self->mode == Mode::HTML ? br2nl_html_stream_convert(&self->html, out, in, len)
                                    : br2nl_stream_convert(&self->bytes, out, in, len);
}

size_t library_held(const Stream* self) {
    return self->mode == Mode::HTML ? self->html.held_count : self->bytes.held_count;
}

// The most bytes the stream of `self`'s mode holds back.
Py_ssize_t held_max(const Stream* self) { return self->mode == Mode::HTML ? BR2NL_HTML_HELD_MAX : BR2NL_HELD_MAX; }

// Whether a piece of `kind` may be the next piece of the input: its first
// piece says which kind the input is.
bool take_kind(Stream* self, Pieces kind) {
    if (self->pieces == Pieces::NONE_YET) self->pieces = kind;
    if (self->pieces == kind) return true;
    PyErr_SetString(PyExc_TypeError, kind == Pieces::TEXT ? "this Stream converts bytes-like pieces, not str"
                                                          : "this Stream converts str pieces, not bytes");
    return false;
}

PyObject* converted_bytes_piece(Stream* self, PyObject* piece) {
    Py_buffer view;
    if (PyObject_GetBuffer(piece, &view, PyBUF_SIMPLE) < 0) return nullptr;
    PyObject* result = PyBytes_FromStringAndSize(nullptr, view.len + held_max(self));
    if (!result) {
        PyBuffer_Release(&view);
        return nullptr;
    }
    char* const out = PyBytes_AS_STRING(result);
    const char* const in = static_cast<const char*>(view.buf);
    const auto len = static_cast<size_t>(view.len);
    size_t written;
    if (view.len < RELEASE_GIL_FROM) {
        written = library_stream_convert(self, out, in, len);
    } else {
        Py_BEGIN_ALLOW_THREADS
        written = library_stream_convert(self, out, in, len);
        Py_END_ALLOW_THREADS
    }
    PyBuffer_Release(&view);
    if (_PyBytes_Resize(&result, static_cast<Py_ssize_t>(written)) < 0) return nullptr;
    return result;
}

// A str piece converted: the units held from the pieces before go in
// front of it, and the units from its first undecided candidate on are
// held for the next.
PyObject* converted_text_piece(Stream* self, PyObject* piece) {
    PyObject* const text = self->held_text ? PyUnicode_Concat(self->held_text, piece) : Py_NewRef(piece);
    if (!text) return nullptr;
    const Py_ssize_t len = PyUnicode_GET_LENGTH(text);
    const int kind = PyUnicode_KIND(text);
    const Py_UCS4 max_char = PyUnicode_MAX_CHAR_VALUE(text);
    PyObject* result = PyUnicode_New(len, max_char);
    if (!result) {
        Py_DECREF(text);
        return nullptr;
    }
    const UnitsConverted converted =
        convert_kind(self->mode, kind, PyUnicode_DATA(text), len, false, PyUnicode_DATA(result));
    PyObject* const held = converted.read < len ? PyUnicode_Substring(text, converted.read, len) : nullptr;
    Py_DECREF(text);
    if (converted.read < len && !held) {
        Py_DECREF(result);
        return nullptr;
    }
    Py_XSETREF(self->held_text, held);
    return finished_str(result, len, converted, nullptr);
}

PyObject* Stream_convert(PyObject* obj, PyObject* piece) {
    auto* const self = reinterpret_cast<Stream*>(obj);
    const bool text = PyUnicode_Check(piece);
    if (!claim(self)) return nullptr;
    PyObject* result = nullptr;
    if (take_kind(self, text ? Pieces::TEXT : Pieces::BYTES))
        result = text ? converted_text_piece(self, piece) : converted_bytes_piece(self, piece);
    self->busy = false;
    return result;
}

PyObject* Stream_finish(PyObject* obj, PyObject*) {
    auto* const self = reinterpret_cast<Stream*>(obj);
    if (!claim(self)) return nullptr;
    PyObject* result;
    if (self->pieces == Pieces::TEXT) {
        result = self->held_text ? converted_str(self->mode, self->held_text) : PyUnicode_New(0, 0);
    } else {
        char held[BR2NL_HTML_HELD_MAX];
        const size_t n = self->mode == Mode::HTML ? br2nl_html_stream_finish(&self->html, held)
                                                  : br2nl_stream_finish(&self->bytes, held);
        result = PyBytes_FromStringAndSize(held, static_cast<Py_ssize_t>(n));
    }
    self->busy = false;
    if (result) reset(self);
    return result;
}

PyObject* Stream_get_held(PyObject* obj, void*) {
    auto* const self = reinterpret_cast<Stream*>(obj);
    if (self->pieces == Pieces::TEXT)
        return PyLong_FromSsize_t(self->held_text ? PyUnicode_GET_LENGTH(self->held_text) : 0);
    return PyLong_FromSize_t(library_held(self));
}

PyDoc_STRVAR(Stream_doc,
             "Stream(*, html=False)\n"
             "--\n"
             "\n"
             "The conversion of text that arrives in pieces: chunks of a socket, of a\n"
             "decompressor, of an HTTP body, of a decoded file.\n"
             "\n"
             "convert(piece) returns what the piece decides; finish() returns what was\n"
             "held back at the end, and makes the stream ready for a new input. The\n"
             "pieces' outputs joined, with finish()'s, are convert() of the whole input,\n"
             "wherever it was split: a tag cut between two pieces is still a tag.\n"
             "\n"
             "An input's pieces are all bytes-like objects, converted to bytes, or all\n"
             "str, of any characters, converted to str: its first piece says which, and\n"
             "a piece of the other kind raises TypeError until finish(). With\n"
             "html=True, every line-break tag of HTML converts, as convert(data,\n"
             "html=True) converts them:\n"
             "\n"
             "    >>> s = Stream(html=True)\n"
             "    >>> s.convert('a<br cl'), s.convert('ass=\"x\">b'), s.finish()\n"
             "    ('a', '\\nb', '')");

PyDoc_STRVAR(Stream_convert_doc,
             "convert(self, piece, /)\n"
             "--\n"
             "\n"
             "Convert the next piece (a bytes-like object or a str) and return bytes or\n"
             "a str.\n"
             "\n"
             "The result begins with what was held back from earlier pieces, once this\n"
             "one shows whether it begins a tag. What the end of the piece leaves\n"
             "undecided is held back: up to 3 bytes or characters that begin a tag\n"
             "without finishing it (\"<\", \"<b\", \"<BR\"), or with html=True up to 255\n"
             "from a \"<\" whose tag has not ended.");

PyDoc_STRVAR(Stream_finish_doc,
             "finish(self, /)\n"
             "--\n"
             "\n"
             "End the input: return what was held back, converted as the end of the\n"
             "input (a tag that the input ends inside is no tag, though one may begin\n"
             "behind its \"<\" in HTML mode); bytes, or a str for an input of str, and\n"
             "b\"\" when there was no piece. The stream is then empty.");

PyMethodDef Stream_methods[] = {
    {"convert", Stream_convert, METH_O, Stream_convert_doc},
    {"finish", Stream_finish, METH_NOARGS, Stream_finish_doc},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef Stream_getset[] = {
    {"held", Stream_get_held, nullptr,
     PyDoc_STR("The number of bytes or characters held back: 0 to 3, or to 255 with html=True."), nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot Stream_slots[] = {
    {Py_tp_doc, const_cast<char*>(Stream_doc)},
    {Py_tp_init, reinterpret_cast<void*>(Stream_init)},
    {Py_tp_new, reinterpret_cast<void*>(PyType_GenericNew)},
    {Py_tp_dealloc, reinterpret_cast<void*>(Stream_dealloc)},
    {Py_tp_methods, Stream_methods},
    {Py_tp_getset, Stream_getset},
    {0, nullptr},
};

PyType_Spec Stream_spec = {
    "br2nl.Stream", sizeof(Stream), 0, Py_TPFLAGS_DEFAULT, Stream_slots,
};

// --- The module -----------------------------------------------------------

PyDoc_STRVAR(convert_doc,
             "convert(data, /, *, html=False)\n"
             "--\n"
             "\n"
             "Return `data` with each \"<br>\" and each \"<BR>\" replaced by one newline.\n"
             "\n"
             "A str gives a str, equal to data.replace(\"<br>\", \"\\n\").replace(\"<BR>\", \"\\n\");\n"
             "any bytes-like object (bytes, bytearray, memoryview, mmap, ...) gives bytes.\n"
             "Every other character or byte is copied: \"<Br>\", \"<br/>\", NUL, non-ASCII.\n"
             "\n"
             "With html=True, each line-break tag that an HTML parser reads becomes one\n"
             "newline instead: \"<\", maybe \"/\", \"br\" in either case, then \">\" at once,\n"
             "or whitespace or \"/\" and attributes up to the first \">\" outside a quoted\n"
             "value, at most 256 characters in all. Every character above 127 is an\n"
             "ordinary one to the rule, as bytes 128-255 are.\n"
             "\n"
             "    >>> convert('a<br/>b<BR clear=\"all\">c</br>d<brx>', html=True)\n"
             "    'a\\nb\\nc\\nd<brx>'\n"
             "\n"
             "A str or bytes with no tag is returned itself. Raises TypeError for any\n"
             "other type, NumPy scalars among them (but numpy.str_ and numpy.bytes_):\n"
             "their buffers hold numbers, not text.");

PyDoc_STRVAR(convert_in_place_doc,
             "convert_in_place(buffer, /, *, html=False)\n"
             "--\n"
             "\n"
             "Convert a writable, contiguous buffer (bytearray, writable memoryview,\n"
             "mmap, ...) in place and return the converted length n. The bytes from n\n"
             "to the end are left over from the conversion: `del buf[n:]` drops them\n"
             "from a bytearray. A read-only buffer raises the error Python raises for one\n"
             "(BufferError for bytes); an object without the buffer protocol, TypeError.\n"
             "html=True converts as convert(data, html=True) does.");

PyDoc_STRVAR(convert_into_doc,
             "convert_into(data, out, /, *, html=False)\n"
             "--\n"
             "\n"
             "Convert the bytes-like `data` into the writable buffer `out`, which needs\n"
             "room for len(data) bytes, and return the number of bytes written: no\n"
             "allocation, for a loop that reuses its buffers (readinto, then\n"
             "convert_into). `out` may be `data` itself, or start before it in the same\n"
             "memory, but not inside it (ValueError). A read-only `out` raises\n"
             "BufferError or TypeError, as convert_in_place() does. html=True converts\n"
             "as convert(data, html=True) does.");

PyDoc_STRVAR(convert_all_doc,
             "convert_all(items, /, *, html=False)\n"
             "--\n"
             "\n"
             "Return a list of convert(item, html=html) for each item of an iterable of str or\n"
             "bytes-like objects, in one call. Missing values (None, NaN and NaT of\n"
             "Python, NumPy or pandas, pandas.NA) are kept as they are; an item with no\n"
             "tag comes back as the same object.");

PyDoc_STRVAR(convert_cell_doc,
             "convert_cell(item, /, *, html=False)\n"
             "--\n"
             "\n"
             "convert(item, html=html), except that a missing value (None, NaN and NaT of Python,\n"
             "NumPy or pandas, pandas.NA) is returned as it is: one cell of\n"
             "convert_all().");

PyMethodDef module_methods[] = {
    method<convert>("convert", convert_doc),
    method<convert_in_place>("convert_in_place", convert_in_place_doc),
    method<convert_into>("convert_into", convert_into_doc),
    method<convert_all>("convert_all", convert_all_doc),
    method<convert_cell>("convert_cell", convert_cell_doc),
    {"_convert_html_cell", convert_html_cell, METH_O,
     PyDoc_STR("convert_cell(item, html=True), for the ufunc of convert_column().")},
    {nullptr, nullptr, 0, nullptr},
};

int module_exec(PyObject* module) {
    PyObject* const stream_type = PyType_FromModuleAndSpec(module, &Stream_spec, nullptr);
    if (!stream_type) return -1;
    const int added = PyModule_AddObjectRef(module, "Stream", stream_type);
    Py_DECREF(stream_type);
    if (added < 0) return -1;
    return PyModule_AddStringConstant(module, "LIBRARY_VERSION", br2nl_version());
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "br2nl._br2nl",
    "The conversion calls of the br2nl library; use them through the br2nl package.",
    0,
    module_methods,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__br2nl() { return PyModuleDef_Init(&module_def); }
