"""Renders a text line the way the card pipeline will hand it to the reader.

`Renderer(held_out).sample(text, rng)` draws the text in a random font and
size, bends and degrades it like a scan or a phone photo, crops it as the
layout's line rectangles do (uneven margins, sometimes tight) and returns
(uint8 gray crop, label classes). The pipeline turns light-on-dark lines
dark-on-light before reading, so nearly every crop is dark on light.
"""
import functools
import io
import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

import alphabet
import fonts

FALLBACK = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


# A face loaded at one size holds about 0.7 MB; 216 faces x 36 sizes would not fit.
@functools.lru_cache(maxsize=512)
def _font(path, index, size):
    return ImageFont.truetype(path, size, index=index)


def _glyph_bytes(path, index, ch):
    f = _font(path, index, 24)
    img = Image.new("L", (48, 48), 0)
    ImageDraw.Draw(img).text((8, 36), ch, fill=255, font=f, anchor="ls")
    return img.tobytes()


@functools.lru_cache(maxsize=None)
def _missing_glyphs(path, index):
    return _glyph_bytes(path, index, "\ue000"), _glyph_bytes(path, index, "\U0010fffd")


@functools.lru_cache(maxsize=200000)
def has_glyph(path, index, ch):
    """False when the face would draw its missing-glyph box (or nothing)."""
    g = _glyph_bytes(path, index, ch)
    return any(g) and g not in _missing_glyphs(path, index)


def _small_capitals(text):
    out = []
    for ch in text:
        up = ch.upper()
        out.append(up if len(up) == 1 and up in alphabet.CLASS_OF else ch)
    return "".join(out)


class Renderer:
    def __init__(self, held_out=False):
        self.latin = fonts.latin_fonts(held_out)
        self.cjk = fonts.cjk_fonts(held_out)
        self.latin_w = np.array([w for _, _, w in self.latin]) / sum(w for _, _, w in self.latin)
        self.cjk_w = np.array([w for _, _, w in self.cjk]) / sum(w for _, _, w in self.cjk)

    def _pick(self, rng, table, weights):
        return table[rng.choice(len(table), p=weights)]

    # --- drawing -----------------------------------------------------------
    def _draw(self, text, rng, size):
        """Coverage mask (float32, 0..1) of the text and the text as read."""
        lpath, lindex, _ = self._pick(rng, self.latin, self.latin_w)
        has_cjk = any(alphabet.is_ideograph(c) or ord(c) >= 0x3000 for c in text)
        cpath, cindex, _ = self._pick(rng, self.cjk, self.cjk_w) if has_cjk else (None, 0, 0)
        whole_in_cjk = has_cjk and rng.random() < 0.5
        read = text
        fake_caps = False
        if fonts.is_small_caps(lpath) and not whole_in_cjk:
            read = _small_capitals(text)
        elif rng.random() < 0.04:
            fake_caps, read = True, _small_capitals(text)
        tracking = 0.0
        r = rng.random()
        if r < 0.15:
            tracking = -rng.uniform(0.0, 0.09) * size  # touching letters
        elif r < 0.27:
            tracking = rng.uniform(0.03, 0.35) * size  # letter-spaced titles
        word_gap = rng.uniform(0.0, 0.8) * size if rng.random() < 0.1 else 0.0

        pieces, x = [], 0.0
        canvas_h = int(size * 2.2) + 8
        base = int(size * 1.4) + 4
        natural = tracking == 0.0 and word_gap == 0.0 and not fake_caps
        for ch in text:
            cjk_char = ord(ch) >= 0x2E80
            if cjk_char or (whole_in_cjk and has_glyph(cpath, cindex, ch)):
                path, index = cpath, cindex
            elif has_glyph(lpath, lindex, ch):
                path, index = lpath, lindex
            else:
                path, index = FALLBACK, 0
            s = size
            shown = ch
            if fake_caps and ch.islower() and len(ch.upper()) == 1:
                shown, s = ch.upper(), max(6, int(round(size * 0.78)))
            font = _font(path, index, s)
            if natural and pieces and pieces[-1][2] is font:
                # One call per run keeps the face's kerning and is faster.
                px, run, _ = pieces[-1]
                pieces[-1] = (px, run + shown, font)
                x = px + font.getlength(run + shown)
                continue
            pieces.append((x, shown, font))
            adv = font.getlength(shown)
            # Tight tracking may close gaps but never stack narrow marks or
            # ideographs on each other.
            track = max(tracking, 0.0) if cjk_char else tracking
            x += max(adv + track, 0.6 * adv) + (word_gap if ch == " " else 0.0)
        width = int(math.ceil(x + abs(tracking) + size)) + 8
        img = Image.new("L", (max(width, 8), canvas_h), 0)
        draw = ImageDraw.Draw(img)
        for px, shown, font in pieces:
            draw.text((4 + px, base), shown, fill=255, font=font, anchor="ls")
        return np.asarray(img, dtype=np.float32) / 255.0, read

    # --- geometry ----------------------------------------------------------
    def _bend(self, mask, rng, size):
        h, w = mask.shape
        pad = int(size * 0.6) + 4
        mask = np.pad(mask, ((pad, pad), (pad, pad)))
        img = Image.fromarray((mask * 255).astype(np.uint8))
        if rng.random() < 0.2:  # slanted type or a sheared camera view
            sh = rng.uniform(-0.18, 0.18)
            img = img.transform(img.size, Image.AFFINE, (1, sh, -sh * img.size[1] / 2, 0, 1, 0),
                                resample=Image.BILINEAR)
        if rng.random() < 0.6:
            # Cards are deskewed before layout, so what is left is slight, and
            # a long line cannot drift by more than about half its height.
            limit = min(3.0, math.degrees(math.atan(0.5 * size / max(w, 1))))
            angle = float(np.clip(rng.normal(0, 0.5 * limit), -limit, limit))
            img = img.rotate(angle, resample=Image.BILINEAR, expand=False)
        mask = np.asarray(img, dtype=np.float32) / 255.0
        if rng.random() < 0.25:  # curved card or page
            hh, ww = mask.shape
            amp = rng.uniform(0.02, 0.1) * size
            period = rng.uniform(1.5, 6.0) * ww
            shift = amp * np.sin(2 * np.pi * np.arange(ww) / period + rng.uniform(0, 6.3))
            ys = (np.arange(hh)[:, None] - shift[None, :]).round().astype(int).clip(0, hh - 1)
            mask = mask[ys, np.arange(ww)[None, :]]
        return mask

    def _crop(self, mask, rng):
        rows = np.where(mask.max(axis=1) > 0.25)[0]
        cols = np.where(mask.max(axis=0) > 0.25)[0]
        if len(rows) == 0:
            return mask[:8, :8]
        top, bottom, left, right = rows[0], rows[-1] + 1, cols[0], cols[-1] + 1
        h = bottom - top
        def margin(lo, hi):
            return int(round(rng.uniform(lo, hi) * h))
        t = margin(0.0, 0.3) if rng.random() < 0.93 else -margin(0.0, 0.06)
        b = margin(0.0, 0.3) if rng.random() < 0.93 else -margin(0.0, 0.06)
        if rng.random() < 0.7:
            lft, rgt = margin(0.0, 0.35), margin(0.0, 0.35)
        else:
            lft, rgt = margin(0.0, 2.0), margin(0.0, 2.0)
        pad = max(t, b, lft, rgt, 0) + 1
        mask = np.pad(mask, pad)
        return mask[top + pad - t:bottom + pad + b, left + pad - lft:right + pad + rgt]

    # --- paper, ink and the camera ------------------------------------------
    def _photo(self, cov, rng, size, severity):
        h, w = cov.shape
        paper = rng.uniform(170, 255) if rng.random() < 0.85 else rng.uniform(120, 200)
        ink = rng.uniform(0, max(0.0, min(110, paper - 150 + 90 * severity)))
        if rng.random() < 0.15:  # thin or light print: weaker coverage
            cov = cov * rng.uniform(0.55, 0.9)
        img = paper + (ink - paper) * cov
        if rng.random() < 0.4:  # uneven light
            gy, gx = np.mgrid[0:h, 0:w].astype(np.float32)
            ang = rng.uniform(0, 2 * np.pi)
            ramp = (np.cos(ang) * gx / max(w, 1) + np.sin(ang) * gy / max(h, 1))
            img = img + rng.uniform(-70, 70) * severity * ramp
        if rng.random() < 0.2:  # paper texture
            blotch = rng.normal(0, 1, (max(2, h // 6), max(2, w // 6))).astype(np.float32)
            blotch = np.asarray(Image.fromarray(blotch, mode="F").resize((w, h), Image.BILINEAR))
            img = img + rng.uniform(2, 4 + 12 * severity) * blotch
        im = Image.fromarray(np.clip(img, 0, 255).astype(np.uint8))
        scale = min(1.5, max(0.6, size / 24.0))
        if rng.random() < 0.7:
            im = im.filter(ImageFilter.GaussianBlur(rng.uniform(0.2, 0.35 + 1.1 * severity) * scale))
        if rng.random() < 0.3 * severity and min(h, w) > 12:  # low-resolution sensor or scan
            f = rng.uniform(1 - 0.5 * severity, 1 - 0.15 * severity)
            small = im.resize((max(1, int(w * f)), max(1, int(h * f))), Image.BILINEAR)
            im = small.resize((w, h), Image.BILINEAR)
        arr = np.asarray(im, dtype=np.float32)
        if rng.random() < 0.6:
            arr = arr + rng.normal(0, rng.uniform(1, 3 + 13 * severity), arr.shape)
        im = Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8))
        if rng.random() < 0.45:
            buf = io.BytesIO()
            im.save(buf, "JPEG", quality=int(rng.uniform(92 - 62 * severity, 95)))
            im = Image.open(io.BytesIO(buf.getvalue())).convert("L")
        return im

    def _ink_weight(self, im, rng, size):
        if size < 18:  # a 3x3 filter would wipe out small type altogether
            return im
        r = rng.random()
        if r < 0.08:
            return im.filter(ImageFilter.MinFilter(3))   # ink spreads: letters touch
        if r < 0.14:
            return im.filter(ImageFilter.MaxFilter(3))   # ink thins: letters break
        return im

    def _binarise(self, im, rng):
        arr = np.asarray(im, dtype=np.uint8)
        if rng.random() < 0.5:
            hist = np.bincount(arr.ravel(), minlength=256).astype(np.float64)
            p = hist / hist.sum()
            omega = np.cumsum(p)
            mu = np.cumsum(p * np.arange(256))
            between = (mu[-1] * omega - mu) ** 2 / np.maximum(omega * (1 - omega), 1e-12)
            thr = int(np.argmax(between)) + int(rng.integers(-15, 16))
            out = arr > thr
        else:
            radius = max(2, int(arr.shape[0] * rng.uniform(0.4, 1.2)))
            local = np.asarray(im.filter(ImageFilter.BoxBlur(radius)), dtype=np.float32)
            out = arr > local - rng.uniform(3, 20)
        return Image.fromarray((out * 255).astype(np.uint8))

    def sample(self, text, rng, severity=None):
        """severity 0..1 scales blur, noise, compression and contrast loss;
        by default most lines are mildly degraded and a few badly."""
        if severity is None:
            severity = rng.beta(1.3, 2.5)
        size = int(round(math.exp(rng.uniform(math.log(13), math.log(48)))))
        cov, read = self._draw(text, rng, size)
        cov = self._bend(cov, rng, size)
        cov = self._crop(cov, rng)
        im = self._photo(cov, rng, size, severity)
        im = self._ink_weight(im, rng, size)
        if rng.random() < 0.3:
            im = self._binarise(im, rng)
        arr = np.asarray(im, dtype=np.uint8)
        if rng.random() < 0.04:  # a light-on-dark line the pipeline did not turn
            arr = 255 - arr
        return np.ascontiguousarray(arr), alphabet.label_of(read)
