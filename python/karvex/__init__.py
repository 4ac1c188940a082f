"""Read business cards with the Karvex library from Python.

    import karvex
    card = karvex.read("card.jpg")            # a path, image file bytes, a numpy
    print(card.name, card.phone)              # array (gray or RGB) or a Pillow image
    print(card.to_vcard())

The library is found through KARVEX_LIBRARY (a path to libkarvex.so), else
beside an installed prefix or a build tree; its data (dictionaries) through
KARVEX_DATA, else <library folder>/../share/karvex/ or <library folder>/../data/.

The library keeps process-wide state and runs on one thread at a time: every
call here holds one lock, so threads may share the module but do not run
recognitions in parallel.
"""
import ctypes
import os
import sys
import tempfile
import threading

from ._loader import load_library, find_data_dir
from ._results import Card, Edges, Field, FIELD_KEYS

__all__ = ["read", "detect_edges", "split_phones", "Card", "Edges", "Field", "KarvexError",
           "version", "SOURCES"]

SOURCES = {"scanner": 0, "desktop_camera": 1, "phone_camera": 10, "guide_frame": 11,
           "server": 12}
TEMPLATES = {"chinese": 1, "english": 3}
_RESULT_UNITS = 500
_LOCK = threading.Lock()


class KarvexError(Exception):
    """A card could not be read, or the library could not be used."""


class _Library:
    """The loaded library and the engine's capture source."""

    def __init__(self):
        self.lib = None
        self.data_dir = None
        self.source = None

    def ensure(self):
        if self.lib is None:
            self.lib = load_library()
            self.data_dir = find_data_dir(self.lib._name)
        return self.lib

    def use_source(self, source):
        lib = self.ensure()
        if self.source == source:
            return lib
        if self.source is not None:
            lib.FreeKarvex()
            self.source = None
        if lib.InitKarvex(source, _wide(self.data_dir)) != 0:
            raise KarvexError("capture source %r is not supported" % source)
        self.source = source
        return lib


_LIB = _Library()


def _wide(text):
    """A NUL-terminated UTF-16 buffer for the library's text parameters."""
    data = (text + "\0").encode("utf-16-le")
    buf = (ctypes.c_uint16 * (len(data) // 2)).from_buffer_copy(data)
    return ctypes.cast(buf, ctypes.c_void_p)


def _text(buffer, length):
    return bytes(bytearray(buffer)[: 2 * length]).decode("utf-16-le", errors="replace")


def version():
    with _LOCK:
        lib = _LIB.ensure()
        buf = (ctypes.c_uint16 * 64)()
        n = lib.ObtainVersionInfo(buf, 64)
        return _text(buf, n)


def _source_id(source):
    if isinstance(source, int):
        return source
    try:
        return SOURCES[source]
    except KeyError:
        raise KarvexError("unknown source %r (use one of %s or a number)"
                          % (source, ", ".join(SOURCES))) from None


def _template_id(template):
    if isinstance(template, int):
        if not 0 <= template <= 3:
            raise KarvexError("template must be 0..3, %r given" % template)
        return template
    if template == "auto":
        return None
    try:
        return TEMPLATES[template]
    except KeyError:
        raise KarvexError("unknown template %r (use auto, chinese, english or 0..3)"
                          % (template,)) from None


def _read_results(lib):
    fields = {}
    units = (ctypes.c_uint16 * _RESULT_UNITS)()
    l, r, t, b = (ctypes.c_int() for _ in range(4))
    for index, key in enumerate(FIELD_KEYS):
        values = []
        for i in range(max(lib.ObtainResultCount(index), 0)):
            n = lib.ObtainRecogResult(index, i, units, _RESULT_UNITS)
            if n < 0:
                continue
            lib.ObtainResultPosition(index, i, ctypes.byref(l), ctypes.byref(r),
                                     ctypes.byref(t), ctypes.byref(b))
            rect = (l.value, t.value, r.value, b.value)
            chars = []
            for k in range(max(lib.ObtainCharCount(index, i), 0)):
                if lib.ObtainCharPosition(index, i, k, ctypes.byref(l), ctypes.byref(r),
                                          ctypes.byref(t), ctypes.byref(b)) == 0:
                    chars.append((l.value, t.value, r.value, b.value))
            values.append(Field(_text(units, n), rect, chars))
        fields[key] = values
    return Card(fields)


def _image_problem(path):
    """Why an image file cannot be read, as far as can be told before decoding."""
    if not os.path.exists(path):
        return "no such file: %s" % path
    if os.path.isdir(path):
        return "a folder, not an image: %s" % path
    size = os.path.getsize(path)
    if size == 0:
        return "empty file: %s" % path
    with open(path, "rb") as f:
        head = f.read(16)
    known = (b"\x89PNG", b"\xff\xd8", b"BM", b"GIF8", b"II*\x00", b"MM\x00*", b"RIFF",
             b"\xff\x4f\xff\x51", b"\x00\x00\x00\x0cjP")
    if not any(head.startswith(k) for k in known):
        return "not an image file: %s" % path
    return "the image is truncated, corrupt or too large (over 100 megapixels): %s" % path


def _pixels(image):
    """(bytes, width, height, bits) from a numpy array or a Pillow image, rows
    padded to four bytes, colour as blue, green, red."""
    if hasattr(image, "mode") and hasattr(image, "tobytes"):  # Pillow
        if image.mode not in ("L", "RGB"):
            image = image.convert("RGB" if image.mode in ("RGBA", "P", "CMYK", "LA") else "L")
        width, height = image.size
        channels = 3 if image.mode == "RGB" else 1
        raw = image.tobytes()
        rows = [raw[y * width * channels:(y + 1) * width * channels] for y in range(height)]
    elif hasattr(image, "shape") and hasattr(image, "dtype"):  # numpy
        if str(image.dtype) != "uint8":
            raise KarvexError("numpy images must be uint8, not %s" % image.dtype)
        if image.ndim == 2:
            height, width = image.shape
            channels = 1
        elif image.ndim == 3 and image.shape[2] in (3, 4):
            height, width = image.shape[:2]
            channels = 3
            image = image[:, :, :3]
        else:
            raise KarvexError("numpy images must be H x W (gray) or H x W x 3 (RGB), not %s"
                              % (image.shape,))
        rows = [image[y].tobytes() for y in range(height)]
    else:
        raise KarvexError("unsupported image type %s" % type(image).__name__)
    if width <= 0 or height <= 0:
        raise KarvexError("empty image")
    stride = (width * channels + 3) // 4 * 4
    out = bytearray(stride * height)
    for y, row in enumerate(rows):
        if channels == 3:  # RGB -> BGR
            row = bytearray(row)
            row[0::3], row[2::3] = row[2::3], row[0::3]
        out[y * stride:y * stride + len(row)] = row
    return bytes(out), width, height, 8 * channels


def _recognise_once(lib, image, template_id):
    if isinstance(image, (str, os.PathLike)):
        path = os.fspath(image)
        status = lib.RecogImage(_wide(os.path.abspath(path)), template_id)
        if status != 0:
            raise KarvexError(_image_problem(path))
    else:
        data, width, height, bits = _pixels(image)
        buf = ctypes.create_string_buffer(data, len(data))
        status = lib.RecogMemory(buf, width, height, bits, template_id)
        if status != 0:
            raise KarvexError("the library refused the %dx%d %d-bit image" % (width, height, bits))
    return _read_results(lib)


def _count(card):
    ideographs = latin = chars = 0
    for values in card.fields.values():
        for v in values:
            chars += len(v.text)
            ideographs += sum(1 for c in v.text if "\u4e00" <= c <= "\u9fff")
            latin += sum(1 for c in v.text if c.isascii() and c.isalpha())
    return ideographs, latin, chars


def read(image, source="scanner", template="auto"):
    """Reads one card. `image`: a path, bytes of an image file, a numpy array
    (H x W gray or H x W x 3 RGB, uint8) or a Pillow image. `source`: the
    capture source ("scanner", "desktop_camera", "phone_camera",
    "guide_frame", "server" or its number). `template`: "auto" (Chinese, or
    English when the Chinese reading shows mostly Latin letters or nothing),
    "chinese", "english" or 0..3. Returns a Card; raises KarvexError."""
    source_id = _source_id(source)
    template_id = _template_id(template)
    temp = None
    if isinstance(image, (bytes, bytearray, memoryview)):
        if len(image) == 0:
            raise KarvexError("empty image data")
        temp = tempfile.NamedTemporaryFile(prefix="karvex-", delete=False)
        temp.write(bytes(image))
        temp.close()
        image = temp.name
    try:
        with _LOCK:
            lib = _LIB.use_source(source_id)
            if template_id is not None:
                return _recognise_once(lib, image, template_id)
            chinese = _recognise_once(lib, image, TEMPLATES["chinese"])
            ideographs, latin, chars = _count(chinese)
            looks_english = latin > 3 * ideographs
            if not looks_english and chars > 0:
                return chinese
            english = _recognise_once(lib, image, TEMPLATES["english"])
            if looks_english or _count(english)[2] >= chars:
                return english
            return chinese
    finally:
        if temp is not None:
            os.unlink(temp.name)


def detect_edges(frame, roi, source="phone_camera"):
    """Card edges in a camera frame inside the guide frame roi = (left, top,
    right, bottom). Returns Edges(found, corners, clear): corners are four
    (x, y) points, top-left, top-right, bottom-left, bottom-right."""
    if len(roi) != 4:
        raise KarvexError("roi must be (left, top, right, bottom)")
    data, width, height, bits = _pixels(frame)
    with _LOCK:
        lib = _LIB.use_source(_source_id(source))
        lib.SetCardROI(*[int(v) for v in roi])
        buf = ctypes.create_string_buffer(data, len(data))
        angles = [ctypes.c_float() for _ in range(4)]
        found = lib.DetectSideLine(buf, width, height, bits, *[ctypes.byref(a) for a in angles])
        xy = [ctypes.c_int() for _ in range(8)]
        lib.GetSideLinePos(*[ctypes.byref(v) for v in xy])
        corners = [(xy[2 * i].value, xy[2 * i + 1].value) for i in range(4)]
        clear = lib.CheckPicIsClearKX(buf, width, height, bits) == 1
    return Edges(found == 1, corners, clear)


def split_phones(text):
    """The single telephone numbers in a text that holds several."""
    if not isinstance(text, str):
        raise KarvexError("split_phones takes a str")
    with _LOCK:
        lib = _LIB.use_source(_LIB.source if _LIB.source is not None else 0)
        if lib.SplitPhoneNumber(0, _wide(text), 0) != 0:
            raise KarvexError("the text could not be split")
        numbers = []
        buf = (ctypes.c_uint16 * _RESULT_UNITS)()
        for i in range(max(lib.ObtainPhoneNumberCount(), 0)):
            n = lib.ObtainOnePhoneNumber(i, buf, _RESULT_UNITS)
            if n > 0:
                numbers.append(_text(buf, n))
        return numbers
