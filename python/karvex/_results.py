"""What a reading returns: fields with their texts, line rectangles and
character boxes; and the edges found in a camera frame."""
from collections import namedtuple

FIELD_KEYS = ("name", "title", "mobile", "company", "address", "phone", "fax", "email",
              "website", "postcode")

Field = namedtuple("Field", "text rect chars")
Field.__doc__ = """One result: text, rect (left, top, right, bottom) of its line in the
preprocessed card, chars: one box per character of text."""

Edges = namedtuple("Edges", "found corners clear")


def _escape(text):
    return (text.replace("\\", "\\\\").replace(",", "\\,").replace(";", "\\;")
            .replace("\r", "").replace("\n", "\\n"))


def _fold(line):
    """vCard lines of at most 75 octets, folded without splitting a character."""
    out, width = [], 0
    for ch in line:
        size = len(ch.encode("utf-8"))
        if width + size > 75:
            out.append("\r\n ")
            width = 1
        out.append(ch)
        width += size
    return "".join(out) + "\r\n"


class Card:
    """The fields of one card: one list of Field per key (name, title, mobile,
    company, address, phone, fax, email, website, postcode)."""

    def __init__(self, fields):
        self.fields = {key: list(fields.get(key, [])) for key in FIELD_KEYS}

    def __getattr__(self, key):
        if key in FIELD_KEYS:
            return self.fields[key]
        raise AttributeError(key)

    def __repr__(self):
        shown = {k: [f.text for f in v] for k, v in self.fields.items() if v}
        return "Card(%r)" % shown

    def to_dict(self):
        return {key: [{"text": f.text, "rect": list(f.rect), "chars": [list(c) for c in f.chars]}
                      for f in values]
                for key, values in self.fields.items()}

    def to_vcard(self):
        first = lambda key: self.fields[key][0].text if self.fields[key] else ""
        name = first("name")
        lines = ["BEGIN:VCARD", "VERSION:3.0", "FN:" + _escape(name or first("company"))]
        if name and "\u4e00" <= name[0] <= "\u9fff":
            lines.append("N:%s;%s;;;" % (_escape(name[:1]), _escape(name[1:])))
        elif " " in name:
            given, family = name.rsplit(" ", 1)
            lines.append("N:%s;%s;;;" % (_escape(family), _escape(given)))
        else:
            lines.append("N:%s;;;;" % _escape(name))
        for key, prop in (("title", "TITLE"), ("company", "ORG"), ("mobile", "TEL;TYPE=cell"),
                          ("phone", "TEL;TYPE=work"), ("fax", "TEL;TYPE=fax"),
                          ("email", "EMAIL;TYPE=internet"), ("website", "URL")):
            lines += ["%s:%s" % (prop, _escape(f.text)) for f in self.fields[key]]
        postcode = first("postcode")
        for f in self.fields["address"]:
            lines.append("ADR;TYPE=work:;;%s;;;%s;" % (_escape(f.text), _escape(postcode)))
            lines.append("LABEL;TYPE=work:" + _escape(f.text))
        lines.append("END:VCARD")
        return "".join(_fold(l) for l in lines)
