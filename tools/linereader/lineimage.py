"""How a line crop becomes the network's input (numpy only).

Training and the reference decoder both go through `prepare`, and the C++
reader must do the same arithmetic, so it is written to be easy to port:

1. Levels from the crop's 256-bin histogram (N pixels, cum(v) = pixels <= v):
   lo = least v with 1000 * cum(v) >= 5 * N   (the darkest 0.5 %, the ink)
   hi = least v with 100 * cum(v) >= 95 * N    (the paper)
   span = max(hi - lo, 48)
   ink(g) = clamp((hi - g) / span, 0, 1) in float32, one table of 256 values.
   Dark ink on light paper becomes values near 1 on 0; the background, and
   the zero padding of the convolutions, are 0.
2. Resize the ink image to HEIGHT rows and max(1, (2 w HEIGHT + h) div 2h)
   columns (w * HEIGHT / h rounded, halves up): rows first, then columns,
   each with a triangle filter that is widened by the scale when shrinking
   (see `_taps`), summing in float32.
"""
import numpy as np

HEIGHT = 32


def levels(gray):
    hist = np.bincount(gray.ravel(), minlength=256).astype(np.int64)
    cum = np.cumsum(hist)
    n = int(gray.size)
    lo = int(np.argmax(1000 * cum >= 5 * n))
    hi = int(np.argmax(100 * cum >= 95 * n))
    return lo, hi


def ink_table(lo, hi):
    span = np.float32(max(hi - lo, 48))
    g = np.arange(256, dtype=np.float32)
    return np.clip((np.float32(hi) - g) / span, 0, 1).astype(np.float32)


def _taps(n_in, n_out):
    """Input indices and weights, (n_out, k) each, of the resize filter.
    Output pixel i is centred at input coordinate c = (i + 0.5) * s with
    s = n_in / n_out; input pixel j (centre j + 0.5) weighs
    max(0, 1 - |j + 0.5 - c| / r) with r = max(s, 1); each output's weights
    are divided by their sum (float64 arithmetic, stored as float32)."""
    s = n_in / n_out
    r = max(s, 1.0)
    centre = (np.arange(n_out, dtype=np.float64) + 0.5) * s
    first = np.floor(centre - r).astype(np.int64)
    k = int(np.ceil(2 * r)) + 2
    idx = first[:, None] + np.arange(k)[None, :]
    w = np.maximum(0.0, 1.0 - np.abs(idx + 0.5 - centre[:, None]) / r)
    w[(idx < 0) | (idx >= n_in)] = 0.0
    w /= w.sum(axis=1, keepdims=True)
    return np.clip(idx, 0, n_in - 1), w.astype(np.float32)


def _resize_rows(img, n_out):
    idx, w = _taps(img.shape[0], n_out)
    return np.einsum("okw,ok->ow", img[idx], w)


def out_width(h, w, height=HEIGHT):
    """round(w * height / h), halves up, in integers so that C++ agrees."""
    return max(1, (2 * w * height + h) // (2 * h))


def prepare(gray, height=HEIGHT):
    """uint8 (h, w) dark-on-light crop -> float32 (height, w') ink image."""
    gray = np.ascontiguousarray(gray, dtype=np.uint8)
    h, w = gray.shape
    lo, hi = levels(gray)
    ink = ink_table(lo, hi)[gray]
    rows = _resize_rows(ink, height)
    return np.ascontiguousarray(_resize_rows(rows.T, out_width(h, w, height)).T, dtype=np.float32)
