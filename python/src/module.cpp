// br2nl._br2nl: the conversion calls of br2nl.h for Python objects.
//
// The module keeps no state of its own: every call converts into an
// object it has just made, and a Stream carries its br2nl_stream. So any
// number of threads may convert at once, and a large input converts with
// the GIL released.
//
// A str converts in its own storage. Its code units are Latin-1 (one
// byte), UCS-2 or UCS-4, and a tag is four code units, whatever their
// width. One-byte text is converted as bytes by the library. Wider text is
// searched for the '<' code unit and copied between tags here: the tags and
// the newline are ASCII, so the text that remains keeps its widest
// character, and the result has the input's kind.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "block_paths/tags.h"
#include "br2nl.h"

namespace {

// Below this, releasing and taking back the GIL costs more than a thread
// gains by converting in parallel.
constexpr Py_ssize_t RELEASE_GIL_FROM = 64 * 1024;

// br2nl_convert() with the GIL released when the input is large enough.
// `out` may be `in` (in place); the bytes are not Python objects' headers,
// which only the thread holding the GIL may touch.
Py_ssize_t convert_bytes(char* out, const char* in, Py_ssize_t len) {
    if (len < RELEASE_GIL_FROM) return static_cast<Py_ssize_t>(br2nl_convert(out, in, static_cast<size_t>(len)));
    size_t written;
    Py_BEGIN_ALLOW_THREADS
    written = br2nl_convert(out, in, static_cast<size_t>(len));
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
PyObject* converted_bytes(const char* in, Py_ssize_t len, PyObject* unchanged) {
    // Most short strings of a column hold no '<' at all; they cost a scan.
    const void* first = std::memchr(in, br2nl::TAG_BEGIN, static_cast<size_t>(len));
    if (!first && unchanged) return Py_NewRef(unchanged);
    const Py_ssize_t before = first ? static_cast<const char*>(first) - in : len;
    if (len <= SHORT_STRING) {
        char out[SHORT_STRING];
        const Py_ssize_t written = before + convert_bytes(out, in + before, len - before);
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
    const Py_ssize_t written = before + convert_bytes(out + before, in + before, len - before);
    return finished(result, len, written, unchanged, _PyBytes_Resize);
}

// A byte of the tags as a code unit: the tags are ASCII, so each byte is
// the code point of the same value.
template <typename Unit>
constexpr Unit unit_of(char byte) {
    return static_cast<Unit>(static_cast<unsigned char>(byte));
}

// The first TAG_BEGIN code unit at or after `p`, or `end`. memchr finds its
// byte at the speed of the C library; a hit that is not a whole TAG_BEGIN
// unit (part of U+043C, say) is passed over.
template <typename Unit>
const Unit* find_tag_begin(const Unit* p, const Unit* end) {
    const char* bytes = reinterpret_cast<const char*>(p);
    const char* const bytes_end = reinterpret_cast<const char*>(end);
    while (const void* hit = std::memchr(bytes, br2nl::TAG_BEGIN, static_cast<size_t>(bytes_end - bytes))) {
        const auto offset = static_cast<size_t>(static_cast<const char*>(hit) - reinterpret_cast<const char*>(p));
        const Unit* unit = p + offset / sizeof(Unit);
        if (*unit == unit_of<Unit>(br2nl::TAG_BEGIN)) return unit;
        bytes = reinterpret_cast<const char*>(unit + 1);
    }
    return end;
}

// Converts the `len` code units at `in` into `out`, which has room for as
// many; returns the number written. A tag is the library's tag, a code
// unit for each of its bytes.
template <typename Unit>
Py_ssize_t convert_units(const Unit* in, Py_ssize_t len, Unit* out) {
    const Unit* p = in;
    const Unit* const end = in + len;
    Unit* o = out;
    for (;;) {
        const Unit* const begin = find_tag_begin(p, end);
        std::memcpy(o, p, static_cast<size_t>(begin - p) * sizeof(Unit));
        o += begin - p;
        if (begin == end) break;
        constexpr auto tag_length = static_cast<Py_ssize_t>(br2nl::TAG_LENGTH);
        const bool tag = end - begin >= tag_length &&
                         br2nl::some_tag_begins_with(begin, br2nl::TAG_LENGTH, unit_of<Unit>);
        *o++ = tag ? '\n' : unit_of<Unit>(br2nl::TAG_BEGIN);
        p = begin + (tag ? tag_length : 1);
    }
    return o - out;
}

template <typename Unit>
Py_ssize_t convert_units_released(const Unit* in, Py_ssize_t len, Unit* out) {
    if (len * static_cast<Py_ssize_t>(sizeof(Unit)) < RELEASE_GIL_FROM) return convert_units(in, len, out);
    Py_ssize_t written;
    Py_BEGIN_ALLOW_THREADS
    written = convert_units(in, len, out);
    Py_END_ALLOW_THREADS
    return written;
}

// The `len` code units of the given kind at `in` converted into `out`.
Py_ssize_t convert_kind(int kind, const void* in, Py_ssize_t len, void* out) {
    switch (kind) {
    case PyUnicode_1BYTE_KIND:
        return convert_bytes(static_cast<char*>(out), static_cast<const char*>(in), len);
    case PyUnicode_2BYTE_KIND:
        return convert_units_released(static_cast<const Py_UCS2*>(in), len, static_cast<Py_UCS2*>(out));
    default:
        return convert_units_released(static_cast<const Py_UCS4*>(in), len, static_cast<Py_UCS4*>(out));
    }
}

// The str `s` converted. Returns `s` itself when it holds no tag and is a
// str, not a subclass, as str.replace does.
PyObject* converted_str(PyObject* s) {
#if PY_VERSION_HEX < 0x030C0000
    if (PyUnicode_READY(s) < 0) return nullptr;
#endif
    const Py_ssize_t len = PyUnicode_GET_LENGTH(s);
    const int kind = PyUnicode_KIND(s);
    const void* const data = PyUnicode_DATA(s);
    const bool exact = PyUnicode_CheckExact(s);
    if (kind == PyUnicode_1BYTE_KIND && exact && !std::memchr(data, br2nl::TAG_BEGIN, static_cast<size_t>(len)))
        return Py_NewRef(s);
    // The same kind as the input's, and ASCII when it is: only ASCII code
    // units are removed or written.
    const Py_UCS4 max_char = PyUnicode_MAX_CHAR_VALUE(s);
    if (len * kind <= SHORT_STRING) {
        alignas(Py_UCS4) char out[SHORT_STRING];
        const Py_ssize_t written = convert_kind(kind, data, len, out);
        if (written == len && exact) return Py_NewRef(s);
        PyObject* const result = PyUnicode_New(written, max_char);
        if (!result) return nullptr;
        std::memcpy(PyUnicode_DATA(result), out, static_cast<size_t>(written * kind));
        return result;
    }
    PyObject* const result = PyUnicode_New(len, max_char);
    if (!result) return nullptr;
    const Py_ssize_t written = convert_kind(kind, data, len, PyUnicode_DATA(result));
    return finished(result, len, written, exact ? s : nullptr, PyUnicode_Resize);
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
PyObject* converted_buffer(PyObject* obj) {
    Py_buffer view;
    if (PyObject_GetBuffer(obj, &view, PyBUF_FULL_RO) < 0) return nullptr;
    PyObject* result;
    if (PyBuffer_IsContiguous(&view, 'C')) {
        result = converted_bytes(static_cast<const char*>(view.buf), view.len, nullptr);
    } else {
        char* copy = static_cast<char*>(PyMem_Malloc(view.len > 0 ? static_cast<size_t>(view.len) : 1));
        if (!copy) {
            result = PyErr_NoMemory();
        } else if (PyBuffer_ToContiguous(copy, &view, view.len, 'C') < 0) {
            result = nullptr;
        } else {
            result = converted_bytes(copy, view.len, nullptr);
        }
        PyMem_Free(copy);
    }
    PyBuffer_Release(&view);
    return result;
}

PyObject* converted(PyObject* obj) {
    if (PyBytes_CheckExact(obj)) return converted_bytes(PyBytes_AS_STRING(obj), PyBytes_GET_SIZE(obj), obj);
    if (PyUnicode_Check(obj)) return converted_str(obj);
    // numpy.bytes_ is bytes, and numpy.str_ a str; no other scalar is text.
    if (PyObject_CheckBuffer(obj) && (PyBytes_Check(obj) || !is_numpy_scalar(obj))) return converted_buffer(obj);
    return wrong_type(obj, "a str or a bytes-like object");
}

PyObject* convert(PyObject*, PyObject* obj) { return converted(obj); }

PyObject* convert_into(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return PyErr_Format(PyExc_TypeError, "convert_into() takes 2 arguments (%zd given)", nargs);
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
        result = PyLong_FromSsize_t(convert_bytes(target, source, in.len));
    }
    PyBuffer_Release(&out);
    PyBuffer_Release(&in);
    return result;
}

PyObject* convert_in_place(PyObject*, PyObject* obj) {
    Py_buffer view;
    if (PyObject_GetBuffer(obj, &view, PyBUF_WRITABLE) < 0) return nullptr;
    char* const buf = static_cast<char*>(view.buf);
    const Py_ssize_t written = convert_bytes(buf, buf, view.len);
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

PyObject* converted_cell(PyObject* item) {
    // Text and bytes, nearly every cell, are never missing: no search.
    if (PyUnicode_Check(item) || PyBytes_Check(item) || !is_missing(item)) return converted(item);
    return Py_NewRef(item);
}

PyObject* convert_cell(PyObject*, PyObject* item) { return converted_cell(item); }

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

PyObject* convert_all(PyObject*, PyObject* items) {
    PyObject* const seq = items_held(items);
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
        PyObject* const out = converted_cell(item);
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

struct Stream {
    PyObject_HEAD
    br2nl_stream state;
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

int Stream_init(PyObject* obj, PyObject* args, PyObject* kwargs) {
    if (!PyArg_ParseTuple(args, ":Stream") || (kwargs && PyDict_GET_SIZE(kwargs) > 0)) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "Stream() takes no arguments");
        return -1;
    }
    auto* const self = reinterpret_cast<Stream*>(obj);
    if (!claim(self)) return -1;
    br2nl_stream_init(&self->state);
    self->busy = false;
    return 0;
}

PyObject* Stream_convert(PyObject* obj, PyObject* piece) {
    auto* const self = reinterpret_cast<Stream*>(obj);
    Py_buffer view;
    if (PyObject_GetBuffer(piece, &view, PyBUF_SIMPLE) < 0) return nullptr;
    PyObject* result = PyBytes_FromStringAndSize(nullptr, view.len + BR2NL_HELD_MAX);
    if (!result || !claim(self)) {
        Py_XDECREF(result);
        PyBuffer_Release(&view);
        return nullptr;
    }
    char* const out = PyBytes_AS_STRING(result);
    const char* const in = static_cast<const char*>(view.buf);
    const auto len = static_cast<size_t>(view.len);
    size_t written;
    if (view.len < RELEASE_GIL_FROM) {
        written = br2nl_stream_convert(&self->state, out, in, len);
    } else {
        Py_BEGIN_ALLOW_THREADS
        written = br2nl_stream_convert(&self->state, out, in, len);
        Py_END_ALLOW_THREADS
    }
    self->busy = false;
    PyBuffer_Release(&view);
    if (_PyBytes_Resize(&result, static_cast<Py_ssize_t>(written)) < 0) return nullptr;
    return result;
}

PyObject* Stream_finish(PyObject* obj, PyObject*) {
    auto* const self = reinterpret_cast<Stream*>(obj);
    if (!claim(self)) return nullptr;
    char held[BR2NL_HELD_MAX];
    const size_t n = br2nl_stream_finish(&self->state, held);
    self->busy = false;
    return PyBytes_FromStringAndSize(held, static_cast<Py_ssize_t>(n));
}

PyObject* Stream_get_held(PyObject* obj, void*) {
    return PyLong_FromLong(reinterpret_cast<Stream*>(obj)->state.held_count);
}

PyDoc_STRVAR(Stream_doc,
"Stream()\n"
"--\n"
"\n"
"The conversion of bytes that arrive in pieces: chunks of a socket, of a\n"
"decompressor, of an HTTP body.\n"
"\n"
"convert(piece) returns what the piece decides; finish() returns the bytes\n"
"held back at the end, and makes the stream ready for a new input. The\n"
"pieces' outputs joined, with finish()'s, are convert() of the whole input,\n"
"wherever it was split: a tag cut between two pieces is still a tag.");

PyDoc_STRVAR(Stream_convert_doc,
"convert(self, piece, /)\n"
"--\n"
"\n"
"Convert the next piece (a bytes-like object) and return bytes.\n"
"\n"
"The result begins with the bytes held back from earlier pieces, once this\n"
"one shows whether they begin a tag. Up to 3 bytes at the end of the piece\n"
"that begin a tag without finishing it (\"<\", \"<b\", \"<BR\") are held back.");

PyDoc_STRVAR(Stream_finish_doc,
"finish(self, /)\n"
"--\n"
"\n"
"End the input: return the bytes held back, unchanged (a tag that the\n"
"input ends before it is finished is no tag). The stream is then empty.");

PyMethodDef Stream_methods[] = {
    {"convert", Stream_convert, METH_O, Stream_convert_doc},
    {"finish", Stream_finish, METH_NOARGS, Stream_finish_doc},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef Stream_getset[] = {
    {"held", Stream_get_held, nullptr, PyDoc_STR("The number of bytes held back, 0 to 3."), nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot Stream_slots[] = {
    {Py_tp_doc, const_cast<char*>(Stream_doc)},
    {Py_tp_init, reinterpret_cast<void*>(Stream_init)},
    {Py_tp_new, reinterpret_cast<void*>(PyType_GenericNew)},
    {Py_tp_methods, Stream_methods},
    {Py_tp_getset, Stream_getset},
    {0, nullptr},
};

PyType_Spec Stream_spec = {
    "br2nl.Stream", sizeof(Stream), 0, Py_TPFLAGS_DEFAULT, Stream_slots,
};

// --- The module -----------------------------------------------------------

PyDoc_STRVAR(convert_doc,
"convert(data, /)\n"
"--\n"
"\n"
"Return `data` with each \"<br>\" and each \"<BR>\" replaced by one newline.\n"
"\n"
"A str gives a str, equal to data.replace(\"<br>\", \"\\n\").replace(\"<BR>\", \"\\n\");\n"
"any bytes-like object (bytes, bytearray, memoryview, mmap, ...) gives bytes.\n"
"Every other character or byte is copied: \"<Br>\", \"<br/>\", NUL, non-ASCII.\n"
"A str or bytes with no tag is returned itself. Raises TypeError for any\n"
"other type, NumPy scalars among them (but numpy.str_ and numpy.bytes_):\n"
"their buffers hold numbers, not text.");

PyDoc_STRVAR(convert_in_place_doc,
"convert_in_place(buffer, /)\n"
"--\n"
"\n"
"Convert a writable, contiguous buffer (bytearray, writable memoryview,\n"
"mmap, ...) in place and return the converted length n. The bytes from n\n"
"to the end are left over from the conversion: `del buf[n:]` drops them\n"
"from a bytearray. A read-only buffer raises the error Python raises for one\n"
"(BufferError for bytes); an object without the buffer protocol, TypeError.");

PyDoc_STRVAR(convert_into_doc,
"convert_into(data, out, /)\n"
"--\n"
"\n"
"Convert the bytes-like `data` into the writable buffer `out`, which needs\n"
"room for len(data) bytes, and return the number of bytes written: no\n"
"allocation, for a loop that reuses its buffers (readinto, then\n"
"convert_into). `out` may be `data` itself, or start before it in the same\n"
"memory, but not inside it (ValueError). A read-only `out` raises\n"
"BufferError or TypeError, as convert_in_place() does.");

PyDoc_STRVAR(convert_all_doc,
"convert_all(items, /)\n"
"--\n"
"\n"
"Return a list of convert(item) for each item of an iterable of str or\n"
"bytes-like objects, in one call. Missing values (None, NaN and NaT of\n"
"Python, NumPy or pandas, pandas.NA) are kept as they are; an item with no\n"
"tag comes back as the same object.");

PyDoc_STRVAR(convert_cell_doc,
"convert_cell(item, /)\n"
"--\n"
"\n"
"convert(item), except that a missing value (None, NaN and NaT of Python,\n"
"NumPy or pandas, pandas.NA) is returned as it is: one cell of\n"
"convert_all().");

PyMethodDef module_methods[] = {
    {"convert", convert, METH_O, convert_doc},
    {"convert_in_place", convert_in_place, METH_O, convert_in_place_doc},
    {"convert_into", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(convert_into)), METH_FASTCALL,
     convert_into_doc},
    {"convert_all", convert_all, METH_O, convert_all_doc},
    {"convert_cell", convert_cell, METH_O, convert_cell_doc},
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
    PyModuleDef_HEAD_INIT, "br2nl._br2nl",
    "The conversion calls of the br2nl library; use them through the br2nl package.",
    0, module_methods, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__br2nl() { return PyModuleDef_Init(&module_def); }
