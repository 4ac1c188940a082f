"""The reader's output classes and how a printed line becomes a label.

Class 0 is the CTC blank. Class 1 stands for "an ideograph here": the reader
does not tell ideographs apart (the glyph classifier does that), it only says
where each one is, one class per ideograph, so their count and places come
out of the alignment. Its code point in the model file is U+3013 (GETA MARK,
the printers' mark for a character that could not be set).

Characters whose printed shapes cannot be told from an ASCII mark in most
fonts are read as that mark: curly quotes as ' and ", en and em dashes and
the minus sign as -, and the full-width forms U+FF01..U+FF5E (：，（）；＠ ...
on Chinese cards) as their ASCII counterparts, which is also what NFKC makes
of them. The ideographic full stop and comma (。、) have no ASCII twin and keep
classes of their own; every middle dot or bullet is read as "·".
"""
import unicodedata

BLANK = 0
IDEOGRAPH = 1
IDEOGRAPH_CODE_POINT = 0x3013

_ACCENTED = "ÀÁÂÄÇÈÉÊËÍÎÑÓÔÖØÜßàáâãäåçèéêëìíîïñòóôõöøùúûüæ"
_SIGNS = "©®™°·€£¥§×。、"

# Index = class. Blank and ideograph first, then space, printable ASCII, then
# the Latin-1 letters of European names and addresses and a few signs.
CLASSES = ["", chr(IDEOGRAPH_CODE_POINT), " "] + [chr(c) for c in range(33, 127)] \
    + list(_ACCENTED) + list(_SIGNS)
CLASS_OF = {ch: i for i, ch in enumerate(CLASSES) if i >= 2}

# Printed form -> the character it is read as.
FOLD = {
    "\u2018": "'", "\u2019": "'", "\u201a": "'", "\u2032": "'",
    "\u201c": '"', "\u201d": '"', "\u201e": '"', "\u2033": '"',
    "\u2010": "-", "\u2011": "-", "\u2012": "-", "\u2013": "-", "\u2014": "-", "\u2212": "-",
    "\u2022": "·", "\u30fb": "·", "\uff65": "·", "\u2027": "·",
    "\u3000": " ", "\u00a0": " ",
    "\uff61": "。", "\uff64": "、",
}


def is_ideograph(ch):
    cp = ord(ch)
    return 0x4E00 <= cp <= 0x9FFF or 0x3400 <= cp <= 0x4DBF or 0xF900 <= cp <= 0xFAFF


def fold_char(ch):
    if ch in FOLD:
        return FOLD[ch]
    if 0xFF01 <= ord(ch) <= 0xFF5E:
        return chr(ord(ch) - 0xFEE0)
    return ch


def label_of(printed):
    """Class indices the reader should output for a printed line. Runs of
    spaces count once; leading and trailing spaces are not read."""
    out = []
    for ch in unicodedata.normalize("NFC", printed):
        if is_ideograph(ch):
            out.append(IDEOGRAPH)
            continue
        ch = fold_char(ch)
        if ch == " " and (not out or out[-1] == CLASS_OF[" "]):
            continue
        if ch not in CLASS_OF:
            raise ValueError("no class for %r (U+%04X)" % (ch, ord(ch)))
        out.append(CLASS_OF[ch])
    while out and out[-1] == CLASS_OF[" "]:
        out.pop()
    return out


def text_of(classes):
    return "".join(CLASSES[c] for c in classes)
