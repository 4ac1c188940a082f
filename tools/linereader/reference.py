"""Reference reader in plain numpy: loads a model file (FORMAT.md) exactly as
the C++ reader must, runs it on a gray line crop and decodes the result.

    /usr/bin/python3 tools/linereader/reference.py MODEL.kxl LINE.png [...]

The C++ port is tested against this file, so it follows the format to the
letter: every check that refuses a file here must refuse it there too.
"""
import struct
import sys
import zlib
from dataclasses import dataclass, field

import numpy as np

import lineimage

MAGIC = b"KXLR"
VERSION = 1
CONV2D, MAXPOOL2D, COLUMNS, CONV1D = 1, 2, 3, 4
MAX_CHANNELS = 4096


class ModelError(ValueError):
    """The file is not a model this reader can use; the message says why."""


@dataclass
class Layer:
    kind: int
    params: tuple = ()
    weight: np.ndarray = None  # dequantised float32
    bias: np.ndarray = None


@dataclass
class Model:
    height: int
    width_multiple: int
    code_points: list
    ideograph: int
    layers: list = field(default_factory=list)


class _Reader:
    def __init__(self, data, start, end):
        self.data, self.pos, self.end = data, start, end

    def take(self, n):
        if n < 0 or self.pos + n > self.end:
            raise ModelError("record runs past the end of the payload")
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def u32(self, count=1):
        vals = struct.unpack("<%dI" % count, self.take(4 * count))
        return vals if count > 1 else vals[0]

    def weights(self, out_ch, per_out):
        scale = np.frombuffer(self.take(4 * out_ch), "<f4").astype(np.float32)
        bias = np.frombuffer(self.take(4 * out_ch), "<f4").astype(np.float32)
        q = np.frombuffer(self.take(out_ch * per_out), np.int8)
        self.take(-(out_ch * per_out) % 4)
        if not (np.all(np.isfinite(scale)) and np.all(np.isfinite(bias))):
            raise ModelError("scale or bias is not a finite number")
        w = q.astype(np.float32).reshape(out_ch, per_out) * scale[:, None]
        return w, bias


def parse(data):
    """bytes -> Model, or ModelError with the reason."""
    if len(data) < 16:
        raise ModelError("file too short (%d bytes)" % len(data))
    if data[:4] != MAGIC:
        raise ModelError("not a line reader model (bad magic)")
    version, payload_bytes = struct.unpack("<2I", data[4:12])
    if version != VERSION:
        raise ModelError("model version %d, this reader reads %d" % (version, VERSION))
    if len(data) != 12 + payload_bytes + 4:
        raise ModelError("file is %d bytes, header says %d (truncated?)" % (len(data), 12 + payload_bytes + 4))
    (crc,) = struct.unpack("<I", data[-4:])
    if zlib.crc32(data[:-4]) & 0xFFFFFFFF != crc:
        raise ModelError("checksum mismatch (corrupt file)")
    r = _Reader(data, 12, 12 + payload_bytes)
    height, multiple, classes, ideograph = r.u32(4)
    if not (8 <= height <= 256 and 1 <= multiple <= 64 and 3 <= classes <= 65536 and 0 < ideograph < classes):
        raise ModelError("bad header values")
    cps = list(r.u32(classes))
    if cps[0] != 0 or any(not 0 < c <= 0x10FFFF for c in cps[1:]):
        raise ModelError("bad alphabet")
    m = Model(height, multiple, cps, ideograph)
    count = r.u32()
    if not 1 <= count <= 256:
        raise ModelError("bad layer count %d" % count)
    ch, h, columns = 1, height, False  # shape check as the layers are read
    for _ in range(count):
        kind = r.u32()
        if kind == CONV2D:
            cin, cout, kh, kw, sh, sw, ph, pw, relu = r.u32(9)
            if columns or cin != ch or not (0 < cout <= MAX_CHANNELS) or (kh, kw) != (3, 3) \
                    or sh not in (1, 2) or sw not in (1, 2) or (ph, pw) != (1, 1) or relu > 1:
                raise ModelError("bad conv2d layer")
            w, b = r.weights(cout, cin * 9)
            m.layers.append(Layer(kind, (cin, cout, sh, sw, relu), w.reshape(cout, cin, 3, 3), b))
            ch, h = cout, (h - 1) // sh + 1
        elif kind == MAXPOOL2D:
            kh, kw = r.u32(2)
            if columns or kh not in (1, 2) or kw not in (1, 2) or h % kh:
                raise ModelError("bad max pool layer")
            m.layers.append(Layer(kind, (kh, kw)))
            h //= kh
        elif kind == COLUMNS:
            if columns:
                raise ModelError("two column layers")
            m.layers.append(Layer(kind))
            ch, columns = ch * h, True
        elif kind == CONV1D:
            cin, cout, k, dil, relu, residual = r.u32(6)
            if not columns or cin != ch or not (0 < cout <= MAX_CHANNELS) or k not in (1, 3, 5) \
                    or not 1 <= dil <= 64 or relu > 1 or residual > 1 or (residual and cin != cout):
                raise ModelError("bad conv1d layer")
            w, b = r.weights(cout, cin * k)
            m.layers.append(Layer(kind, (cin, cout, k, dil, relu, residual), w.reshape(cout, cin, k), b))
            ch = cout
        else:
            raise ModelError("unknown layer kind %d" % kind)
    if r.pos != r.end:
        raise ModelError("payload has bytes after the last layer")
    if not columns or ch != classes:
        raise ModelError("last layer does not give one score per class")
    return m


def load(path):
    with open(path, "rb") as f:
        return parse(f.read())


# --- running the network --------------------------------------------------------
def _conv2d(x, w, b, sh, sw):
    c, h, wd = x.shape
    xp = np.pad(x, ((0, 0), (1, 1), (1, 1)))
    ho, wo = (h - 1) // sh + 1, (wd - 1) // sw + 1
    out = np.zeros((w.shape[0], ho, wo), np.float32)
    for dy in range(3):
        for dx in range(3):
            patch = xp[:, dy:dy + sh * (ho - 1) + 1:sh, dx:dx + sw * (wo - 1) + 1:sw]
            out += np.tensordot(w[:, :, dy, dx], patch, axes=(1, 0))
    return out + b[:, None, None]


def _conv1d(x, w, b, dil):
    k = w.shape[2]
    pad = dil * (k - 1) // 2
    xp = np.pad(x, ((0, 0), (pad, pad)))
    t = x.shape[1]
    out = np.zeros((w.shape[0], t), np.float32)
    for j in range(k):
        out += w[:, :, j] @ xp[:, j * dil:j * dil + t]
    return out + b[:, None]


def logits(model, ink):
    """ink: float32 (height, W) from lineimage.prepare -> (classes, frames)."""
    if ink.shape[0] != model.height:
        raise ValueError("line must be %d rows high" % model.height)
    w = ink.shape[1]
    w += -w % model.width_multiple
    x = np.zeros((1, model.height, w), np.float32)
    x[0, :, :ink.shape[1]] = ink
    for layer in model.layers:
        if layer.kind == CONV2D:
            cin, cout, sh, sw, relu = layer.params
            x = _conv2d(x, layer.weight, layer.bias, sh, sw)
            if relu:
                x = np.maximum(x, 0)
        elif layer.kind == MAXPOOL2D:
            kh, kw = layer.params
            c, h, wd = x.shape
            x = x[:, :h // kh * kh, :wd // kw * kw].reshape(c, h // kh, kh, wd // kw, kw).max(axis=(2, 4))
        elif layer.kind == COLUMNS:
            x = x.reshape(x.shape[0] * x.shape[1], x.shape[2])
        else:
            cin, cout, k, dil, relu, residual = layer.params
            y = _conv1d(x, layer.weight, layer.bias, dil)
            if relu:
                y = np.maximum(y, 0)
            x = x + y if residual else y
    return x


@dataclass
class Char:
    code_point: int
    is_ideograph: bool
    first_frame: int   # frames where the greedy path shows this character
    last_frame: int
    columns: tuple     # (left, right) columns of the 32-row image: 4 per frame
    probability: float  # the class's best softmax probability over its frames
    candidates: list   # (code point, probability), best first, blank excluded


def decode(model, scores, frames=None, top_k=5):
    """Greedy CTC: a character per run of one non-blank class in the frame-wise
    argmax, runs separated by a blank or another class."""
    scores = scores[:, :frames] if frames else scores
    z = scores - scores.max(axis=0, keepdims=True)
    p = np.exp(z)
    p /= p.sum(axis=0, keepdims=True)
    best = scores.argmax(axis=0)
    stride = model.width_multiple
    chars, t, n = [], 0, best.shape[0]
    while t < n:
        c = int(best[t])
        if c == 0:
            t += 1
            continue
        end = t
        while end + 1 < n and best[end + 1] == c:
            end += 1
        peak = t + int(np.argmax(p[c, t:end + 1]))
        order = [int(k) for k in np.argsort(-p[1:, peak], kind="stable")[:top_k] + 1]
        chars.append(Char(model.code_points[c], c == model.ideograph, t, end,
                          (t * stride, (end + 1) * stride), float(p[c, peak]),
                          [(model.code_points[k], float(p[k, peak])) for k in order]))
        t = end + 1
    return chars


def read_line(model, gray, top_k=5):
    """uint8 (h, w) dark-on-light crop -> (text, chars). Ideographs show as U+3013."""
    ink = lineimage.prepare(gray, model.height)
    frames = (ink.shape[1] + model.width_multiple - 1) // model.width_multiple
    chars = decode(model, logits(model, ink), frames, top_k)
    return "".join(chr(c.code_point) for c in chars), chars


def main():
    from PIL import Image
    if len(sys.argv) < 3:
        sys.exit("usage: reference.py MODEL.kxl LINE.png [...]")
    m = load(sys.argv[1])
    for path in sys.argv[2:]:
        gray = np.asarray(Image.open(path).convert("L"))
        text, chars = read_line(m, gray)
        print("%s\t%s" % (path, text))
        for c in chars:
            cands = " ".join("%s:%.3f" % (chr(cp), pr) for cp, pr in c.candidates)
            print("  %r frames %d-%d p=%.3f  %s" % (chr(c.code_point), c.first_frame, c.last_frame,
                                                    c.probability, cands))


if __name__ == "__main__":
    main()
