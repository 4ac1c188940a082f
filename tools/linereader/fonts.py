"""Which Debian fonts the lines are rendered in.

Training and validation never share a family: the validation fonts measure
how the reader does on type it has not seen, as it will on real cards. The
TeX Gyre faces are left out on purpose: they are redrawings of the URW faces
we train on, so they would neither add variety nor be honestly unseen.
"""
import glob
import os
import sys

ROOT = "/usr/share/fonts"

# (glob below ROOT, weight). Weights favour the plain faces that cards use.
TRAIN_LATIN = [
    ("truetype/dejavu/DejaVuSans*.ttf", 3), ("truetype/dejavu/DejaVuSerif*.ttf", 2),
    ("truetype/liberation/Liberation*.ttf", 5), ("truetype/freefont/Free*.ttf", 3),
    ("opentype/urw-base35/Nimbus*.otf", 5), ("opentype/urw-base35/C059-*.otf", 1),
    ("opentype/urw-base35/P052-*.otf", 1), ("opentype/urw-base35/URW*.otf", 2),
    ("opentype/urw-base35/Z003-*.otf", 0.3),
    ("truetype/crosextra/Carlito-*.ttf", 3), ("truetype/open-sans/OpenSans-*.ttf", 3),
    ("truetype/roboto/unhinted/RobotoTTF/Roboto-*.ttf", 3),
    ("truetype/roboto/unhinted/RobotoCondensed-*.ttf", 2),
    ("truetype/lato/Lato-[!H]*.ttf", 3),
    ("truetype/noto/NotoSans-*.ttf", 2), ("truetype/noto/NotoSerif-*.ttf", 2),
    ("truetype/noto/NotoSansDisplay-*.ttf", 1), ("truetype/noto/NotoSansMono-*.ttf", 1),
    ("truetype/noto/NotoMono-*.ttf", 0.5),
    ("opentype/linux-libertine/LinLibertine_[RMDI]*.otf", 1),
    ("opentype/linux-libertine/LinBiolinum_R*.otf", 1),
    ("opentype/ebgaramond/EBGaramond*.otf", 1), ("fonts-go/Go-*.ttf", 1.5),
    ("truetype/gentium/Gentium*.ttf", 0.5), ("truetype/charis/CharisSIL-*.ttf", 1),
    ("truetype/fonts-oldstandard/OldStandard-*.ttf", 0.5),
    ("truetype/comfortaa/Comfortaa-*.ttf", 0.5), ("opentype/league-spartan/LeagueSpartan-*.otf", 1),
    ("opentype/jura/Jura-*.otf", 0.5), ("truetype/quicksand/Quicksand-*.ttf", 0.5),
    ("truetype/hack/Hack-*.ttf", 1), ("truetype/inconsolata/Inconsolata.otf", 0.5),
    ("truetype/oxygen/Oxygen-Sans*.ttf", 1), ("truetype/oxygen/OxygenMono-*.ttf", 0.3),
]
HELD_OUT_LATIN = [
    ("truetype/crosextra/Caladea-*.ttf", 1), ("opentype/cabin/Cabin-*.otf", 1),
    ("opentype/cantarell/Cantarell-*.otf", 1),
]
# (path, face index, weight). The validation set gets a brush face of its own.
TRAIN_CJK = [
    ("opentype/noto/NotoSansCJK-Regular.ttc", 2, 3), ("opentype/noto/NotoSansCJK-Bold.ttc", 2, 2),
    ("opentype/noto/NotoSerifCJK-Regular.ttc", 2, 2), ("opentype/noto/NotoSerifCJK-Bold.ttc", 2, 1),
    ("truetype/wqy/wqy-zenhei.ttc", 0, 2), ("truetype/wqy/wqy-microhei.ttc", 0, 2),
    ("truetype/arphic/uming.ttc", 0, 1), ("truetype/arphic-gbsn00lp/gbsn00lp.ttf", 0, 1),
    ("truetype/arphic/ukai.ttc", 0, 0.5), ("truetype/droid/DroidSansFallbackFull.ttf", 0, 1),
]
HELD_OUT_CJK = [("truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf", 0, 1),
                ("truetype/arphic-gkai00mp/gkai00mp.ttf", 0, 1)]

# Faces whose lowercase letters are drawn as small capitals: read as capitals.
SMALL_CAPS = ("Go-Smallcaps",)
MONO_HINTS = ("Mono", "Cursor", "Hack", "Inconsolata", "FreeMono")


def _expand(patterns):
    out = []
    for pattern, weight in patterns:
        files = sorted(glob.glob(os.path.join(ROOT, pattern)))
        if not files:
            print("fonts: nothing matches %s (package missing?)" % pattern, file=sys.stderr)
        for f in files:
            out.append((f, 0, weight / len(files)))
    return out


def latin_fonts(held_out):
    return _expand(HELD_OUT_LATIN if held_out else TRAIN_LATIN)


def cjk_fonts(held_out):
    out = []
    for path, index, weight in (HELD_OUT_CJK if held_out else TRAIN_CJK):
        full = os.path.join(ROOT, path)
        if os.path.exists(full):
            out.append((full, index, weight))
        else:
            print("fonts: missing %s" % full, file=sys.stderr)
    return out


def is_small_caps(path):
    return any(s in os.path.basename(path) for s in SMALL_CAPS)
