"""Finding and loading libkarvex.so and its data folder."""
import ctypes
import ctypes.util
import os

_HERE = os.path.dirname(os.path.abspath(__file__))


def _candidates():
    env = os.environ.get("KARVEX_LIBRARY")
    if env:
        yield env
        return
    # A build tree beside the package (python/ next to build/), then an
    # installed prefix the package was copied into, then the system's.
    for rel in ("../../build/bin/libkarvex.so", "../../../../lib/libkarvex.so",
                "../../lib/libkarvex.so"):
        yield os.path.normpath(os.path.join(_HERE, rel))
    found = ctypes.util.find_library("karvex")
    if found:
        yield found


def _declare(lib):
    c_int, c_void_p, c_float_p = ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ctypes.c_float)
    int_p = ctypes.POINTER(ctypes.c_int)
    signatures = {
        "InitKarvex": [c_int, c_void_p],
        "FreeKarvex": [],
        "ObtainVersionInfo": [c_void_p, c_int],
        "SetSaveImagePath": [c_void_p],
        "SetCardROI": [c_int, c_int, c_int, c_int],
        "RecogImage": [c_void_p, c_int],
        "RecogMemory": [c_void_p, c_int, c_int, c_int, c_int],
        "ObtainRecogResult": [c_int, c_int, c_void_p, c_int],
        "ObtainFieldName": [c_int, c_void_p, c_int],
        "ObtainResultCount": [c_int],
        "ObtainResultPosition": [c_int, c_int, int_p, int_p, int_p, int_p],
        "ObtainCharCount": [c_int, c_int],
        "ObtainCharPosition": [c_int, c_int, c_int, int_p, int_p, int_p, int_p],
        "DetectSideLine": [c_void_p, c_int, c_int, c_int, c_float_p, c_float_p, c_float_p,
                           c_float_p],
        "RecogSideLineImage": [c_void_p, c_int, c_int, c_int, c_int],
        "GetSideLinePos": [int_p] * 8,
        "CheckPicIsClearKX": [c_void_p, c_int, c_int, c_int],
        "SplitPhoneNumber": [c_int, c_void_p, c_int],
        "ObtainPhoneNumberCount": [],
        "ObtainOnePhoneNumber": [c_int, c_void_p, c_int],
    }
    for name, args in signatures.items():
        fn = getattr(lib, name)
        fn.argtypes = args
        fn.restype = None if name == "FreeKarvex" else c_int
    return lib


def load_library():
    from . import KarvexError
    tried = []
    for path in _candidates():
        tried.append(path)
        if os.path.sep in path and not os.path.exists(path):
            continue
        try:
            return _declare(ctypes.CDLL(path))
        except OSError as error:
            tried[-1] += " (%s)" % error
    raise KarvexError("libkarvex.so not found; set KARVEX_LIBRARY to its path (tried: %s)"
                      % ", ".join(tried))


def find_data_dir(library_path):
    from . import KarvexError
    env = os.environ.get("KARVEX_DATA")
    candidates = [env] if env else []
    folder = os.path.dirname(os.path.abspath(library_path)) if os.path.sep in library_path else ""
    if folder:
        candidates += [os.path.join(folder, "..", "share", "karvex"),
                       os.path.join(folder, "..", "data")]
    for c in candidates:
        if c and os.path.exists(os.path.join(c, "pntTVPENPDAKX.lib")):
            return os.path.normpath(c) + os.sep
    raise KarvexError("Karvex data folder not found; set KARVEX_DATA (tried: %s)"
                      % ", ".join(c for c in candidates if c))
