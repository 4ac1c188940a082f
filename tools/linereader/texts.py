"""Lines of text like the ones printed on business cards, made up from a seed.

`LineMaker(seed).line()` returns the printed string; `alphabet.label_of` turns
it into the classes the reader is taught. The same seed always gives the same
lines (the generator's only source of chance is its own `random.Random`).
"""
import os
import random
import string

import lexicon as lx

HERE = os.path.dirname(os.path.abspath(__file__))
HANZI_LIST = os.path.join(HERE, "..", "..", "data", "gb2312-level1.txt")

# Chinese words that sit next to Latin runs on bilingual cards.
CN_LABELS = ["电话", "手机", "传真", "邮箱", "网址", "地址", "邮编", "电子邮件", "座机", "移动电话",
             "总机", "直线", "微信", "网站", "公司", "电邮", "热线", "客服"]
CN_PLACE_TAILS = ["市", "区", "路", "号", "楼", "室", "层", "座", "大厦", "中心", "广场", "街道", "栋"]
CN_COMPANY_TAILS = ["有限公司", "股份有限公司", "集团", "科技有限公司", "贸易有限公司", "研究院"]
FULLWIDTH_COLONS = ["：", ":", "： ", ": "]


def _load_hanzi():
    with open(HANZI_LIST, encoding="utf-8") as f:
        return [ln.strip() for ln in f if ln.strip()]


class LineMaker:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.lower, self.upper = lx.dictionary_words()
        self.hanzi = _load_hanzi()
        kinds = [
            (self.person, 9), (self.title, 7), (self.company, 8), (self.address, 12),
            (self.email_line, 8), (self.url_line, 6), (self.phone_line, 12), (self.words, 10),
            (self.random_chars, 5), (self.digits_line, 6), (self.combo, 6), (self.pinyin_line, 3),
        ]
        self.kinds = [k for k, _ in kinds]
        self.weights = [w for _, w in kinds]

    # --- small helpers -------------------------------------------------
    def pick(self, seq):
        return self.r.choice(seq)

    def chance(self, p):
        return self.r.random() < p

    def digits(self, n):
        return "".join(self.r.choice(string.digits) for _ in range(n))

    def word(self):
        return self.pick(self.lower)

    def proper(self):
        return self.pick(self.upper)

    def pinyin_given(self):
        g = self.pick(lx.PINYIN_GIVEN)
        if self.chance(0.7):
            g += self.pick(lx.PINYIN_GIVEN) if self.chance(0.8) else "-" + self.pick(lx.PINYIN_GIVEN)
        return g.capitalize()

    def label(self, kind):
        table = lx.PHONE_LABELS if kind in lx.PHONE_LABELS else lx.OTHER_LABELS
        lab = self.pick(table[kind])
        if self.chance(0.15):
            lab = lab.upper()
        return lab + self.pick(lx.LABEL_SEPARATORS)

    def hanzi_run(self, lo, hi):
        return "".join(self.pick(self.hanzi) for _ in range(self.r.randint(lo, hi)))

    # --- line kinds ----------------------------------------------------
    def person(self):
        r = self.r.random()
        if r < 0.4:
            parts = [self.proper()]
            if self.chance(0.25):
                parts.append(self.pick(string.ascii_uppercase) + ".")
            parts.append(self.proper())
            if self.chance(0.15):
                parts.insert(0, self.pick(["Dr.", "Mr.", "Ms.", "Mrs.", "Prof.", "Dr", "Mr"]))
            name = " ".join(parts)
            if self.chance(0.15):
                name += self.pick([", Ph.D.", " Jr.", ", MBA", " III", ", CPA", ", P.E.", " Sr."])
        elif r < 0.8:
            sur, given = self.pick(lx.PINYIN_SURNAMES), self.pinyin_given()
            name = self.pick(["%s %s", "%s %s", "%s, %s"]) % (sur, given) if self.chance(0.5) \
                else "%s %s" % (given, sur)
            if self.chance(0.2):
                name = self.pick(["Jack", "Amy", "Kevin", "Linda", "Tony", "Grace", "David",
                                  "Cherry", self.proper()]) + " " + name.split()[0]
        else:
            name = "%s %s" % (self.proper(), self.pick(lx.OTHER_ASIAN_SURNAMES))
        return name.upper() if self.chance(0.2) else name

    def title(self):
        r = self.r.random()
        if r < 0.3:
            t = self.pick(lx.CHIEF_OFFICERS)
        elif r < 0.55:
            t = "%s %s" % (self.pick(lx.TITLE_SENIORITY), self.pick(lx.TITLE_ROLES))
        elif r < 0.8:
            t = "%s %s" % (self.pick(lx.TITLE_AREAS), self.pick(lx.TITLE_ROLES))
            if self.chance(0.4):
                t = self.pick(lx.TITLE_SENIORITY) + " " + t
        else:
            t = "%s of %s" % (self.pick(["Head", "Director", "VP", "Manager", "Vice President"]),
                              self.pick(lx.TITLE_AREAS))
        if self.chance(0.15):
            t += self.pick([", ", " / ", " & ", " | "]) + self.pick(lx.CHIEF_OFFICERS)
        return t.upper() if self.chance(0.15) else t

    def company_name(self):
        r = self.r.random()
        if r < 0.35:
            core = "%s %s" % (self.pick(lx.COMPANY_ADJ), self.pick(lx.COMPANY_NOUNS))
        elif r < 0.6:
            core = "%s %s" % (self.proper(), self.pick(lx.COMPANY_NOUNS))
        elif r < 0.75:
            core = "%s & %s" % (self.proper(), self.proper())
        elif r < 0.9:
            core = "%s %s %s" % (self.pick(lx.PINYIN_SURNAMES), self.pick(lx.PINYIN_GIVEN).capitalize(),
                                 self.pick(lx.COMPANY_NOUNS))
        else:
            core = "".join(self.r.choice(string.ascii_uppercase) for _ in range(self.r.randint(2, 4)))
            core += " " + self.pick(lx.COMPANY_NOUNS)
        return core

    def company(self):
        name = self.company_name()
        if self.chance(0.8):
            name += self.pick([" ", ", ", " "]) + self.pick(lx.LEGAL_FORMS)
        return name.upper() if self.chance(0.2) else name

    def street_en(self):
        num = str(self.r.randint(1, 9999)) if self.chance(0.8) else self.digits(1) + self.pick("ABC")
        street = " ".join(self.proper() for _ in range(self.r.choice([1, 1, 2])))
        line = "%s %s %s" % (num, street, self.pick(lx.STREET_KINDS_EN))
        if self.chance(0.35):
            line += self.pick([", Suite ", ", Ste. ", " #", ", Unit ", ", Floor ", ", Apt. ",
                               ", Level ", ", Room "]) + str(self.r.randint(1, 2999))
        return line

    def address(self):
        r = self.r.random()
        if r < 0.2:  # United States
            parts = [self.street_en(), "%s, %s %s" % (self.proper(), self.pick(lx.US_STATES),
                                                      self.digits(5) + ("-" + self.digits(4)
                                                                        if self.chance(0.2) else ""))]
        elif r < 0.3:  # United Kingdom
            pc = "%s%d %d%s" % ("".join(self.r.choice(string.ascii_uppercase) for _ in range(self.r.randint(1, 2))),
                                self.r.randint(1, 29), self.r.randint(0, 9),
                                "".join(self.r.choice(string.ascii_uppercase) for _ in range(2)))
            parts = [self.street_en(), self.pick(lx.UK_TOWNS) + " " + pc]
        elif r < 0.38:  # Canada
            pc = "%s%d%s %d%s%d" % (self.pick("ABCEGHJKLMNPRSTVXY"), self.r.randint(0, 9),
                                    self.pick(string.ascii_uppercase), self.r.randint(0, 9),
                                    self.pick(string.ascii_uppercase), self.r.randint(0, 9))
            parts = [self.street_en(), "%s, %s %s" % (self.proper(), self.pick(lx.CA_PROVINCES), pc)]
        elif r < 0.45:  # Australia
            parts = [self.pick(["Level %d, " % self.r.randint(1, 60), "Suite %d, " % self.r.randint(1, 999), ""])
                     + self.street_en(), "%s %s %s" % (self.proper(), self.pick(lx.AU_STATES), self.digits(4))]
        elif r < 0.52:  # Singapore
            parts = ["%d %s" % (self.r.randint(1, 300), self.pick(lx.SG_AREAS)),
                     "#%02d-%02d" % (self.r.randint(1, 60), self.r.randint(1, 99)),
                     "Singapore " + self.digits(6)]
        elif r < 0.6:  # Germany
            parts = ["%s%s %d" % (self.proper(), self.pick(lx.DE_STREETS), self.r.randint(1, 200)),
                     "D-" * self.chance(0.2) + self.digits(5) + " " + self.pick(lx.DE_CITIES)]
        elif r < 0.67:  # France
            parts = ["%d%s %s %s %s" % (self.r.randint(1, 200), self.pick(["", "", " bis"]),
                                        self.pick(lx.FR_STREETS), self.pick(["de la", "du", "des", "de", "Saint-"]),
                                        self.proper()),
                     self.digits(5) + " " + self.pick(lx.FR_CITIES)]
        elif r < 0.74:  # Japan, romanised
            town = self.pick(["Akasaka", "Roppongi", "Marunouchi", "Ginza", "Umeda", "Shiba", self.proper()])
            parts = ["%d-%d-%d %s" % (self.r.randint(1, 9), self.r.randint(1, 30), self.r.randint(1, 30), town),
                     self.pick(lx.JP_WARDS) + ", " + self.pick(lx.JP_CITIES) + " "
                     + self.digits(3) + "-" + self.digits(4)]
        else:  # China, pinyin
            road = self.pick(lx.PINYIN_GIVEN).capitalize() + self.pick(lx.PINYIN_GIVEN)
            parts = []
            if self.chance(0.6):
                parts.append(self.pick(["Room ", "Rm. ", "Suite ", "Unit ", "Flat "]) + str(self.r.randint(101, 3208)))
            if self.chance(0.4):
                parts.append(self.pick(["Tower ", "Building ", "Block ", "Floor "])
                             + self.pick(["A", "B", "C", "1", "2", str(self.r.randint(3, 40))]))
            parts.append(self.pick(["No. ", "No.", "", "#"]) + str(self.r.randint(1, 999)) + " " + road
                         + " " + self.pick(lx.CN_ROAD_KINDS))
            parts.append(self.pick(lx.CN_DISTRICTS) + " District")
            parts.append(self.pick(lx.CN_CITIES) + (" " + self.digits(6) if self.chance(0.5) else ""))
            if self.chance(0.3):
                parts.append(self.pick(["P.R. China", "China", "P.R.C."]))
        if self.chance(0.15):
            parts.append(self.pick(lx.COUNTRIES))
        # Cards print a whole address on one line or a part of it per line.
        k = self.r.randint(1, len(parts))
        start = self.r.randint(0, len(parts) - k)
        line = ", ".join(parts[start:start + k])
        if self.chance(0.2):
            line = self.label("addr") + line
        return line.upper() if self.chance(0.12) else line

    def domain(self):
        r = self.r.random()
        if r < 0.4:
            base = self.word()
        elif r < 0.7:
            base = self.word() + self.pick(["", "-", ""]) + self.word()
        elif r < 0.85:
            base = self.pick(lx.PINYIN_SURNAMES).lower() + self.pick(lx.PINYIN_GIVEN)
        else:
            base = "".join(self.r.choice(string.ascii_lowercase) for _ in range(self.r.randint(2, 5))) + \
                   (self.digits(self.r.randint(1, 3)) if self.chance(0.3) else "")
        return base + "." + self.pick(lx.TLDS)

    def email(self):
        r = self.r.random()
        if r < 0.35:
            user = self.proper().lower() + self.pick([".", "_", "", "-"]) + self.proper().lower()
        elif r < 0.6:
            user = self.pick(lx.PINYIN_SURNAMES).lower() + self.pick(["", ".", "_"]) + self.pick(lx.PINYIN_GIVEN) + \
                   (self.digits(self.r.randint(1, 4)) if self.chance(0.3) else "")
        elif r < 0.75:
            user = self.pick(["info", "sales", "service", "contact", "hr", "admin", "support", "office", "marketing"])
        elif r < 0.85:
            user = self.digits(self.r.randint(5, 11))
        else:
            user = self.pick(string.ascii_lowercase) + self.proper().lower()
        host = self.pick(lx.MAIL_HOSTS) if self.chance(0.35) else self.domain()
        addr = user + "@" + host
        return addr.upper() if self.chance(0.05) else addr

    def email_line(self):
        line = self.email()
        if self.chance(0.5):
            line = self.label("mail") + line
        if self.chance(0.1):
            line += self.pick([" / ", "; ", ", ", "  "]) + self.email()
        return line

    def url(self):
        head = self.pick(["www.", "www.", "http://www.", "https://www.", "https://", "http://", ""])
        u = head + self.domain()
        if self.chance(0.15):
            u += "/" + self.word() + self.pick(["", "/", ".html", "/" + self.word()])
        return u

    def url_line(self):
        line = self.url()
        if self.chance(0.4):
            line = self.label("web") + line
        return line

    def phone(self):
        r = self.r.random()
        d = self.digits
        if r < 0.25:  # China
            if self.chance(0.5):
                num = self.pick(["13", "15", "18", "17", "19"]) + d(1)
                num = self.pick(["%s %s %s" % (num, d(4), d(4)), num + d(8), "%s-%s-%s" % (num, d(4), d(4))])
            else:
                area = self.pick(["10", "21", "20", "755", "571", "25", "28", "22", "512"])
                num = self.pick(["%s %s %s" % (area, d(4), d(4)), "0%s-%s" % (area, d(8)),
                                 "(0%s) %s %s" % (area, d(4), d(4)),
                                 "0%s-%s-%s" % (area, d(4), d(4)), "(0%s)%s" % (area, d(8))])
            if self.chance(0.4):
                num = self.pick(["+86 ", "+86-", "0086-", "86-", "+86 (0)"]) + num.lstrip("0(").replace(")", "")
        elif r < 0.45:  # North America
            num = self.pick(["(%s) %s-%s", "%s-%s-%s", "%s.%s.%s", "%s %s %s"]) % (d(3), d(3), d(4))
            if self.chance(0.3):
                num = self.pick(["+1 ", "1-", "+1-", "+1 "]) + num
        elif r < 0.55:  # United Kingdom
            num = self.pick(["+44 (0)%s %s %s" % (d(2), d(4), d(4)), "0%s %s %s" % (d(2), d(4), d(4)),
                             "+44 %s %s" % (d(4), d(6)), "07%s %s" % (d(3), d(6))])
        elif r < 0.63:  # Germany, France
            num = self.pick(["+49 (0)%s %s" % (d(2), d(7)), "+49 %s %s-%s" % (d(3), d(4), d(2)),
                             "0%s / %s %s" % (d(3), d(3), d(4)), "+33 1 %s %s %s %s" % (d(2), d(2), d(2), d(2)),
                             "0%s %s %s %s %s" % (d(1), d(2), d(2), d(2), d(2)),
                             "+33 (0)%s %s %s %s %s" % (d(1), d(2), d(2), d(2), d(2))])
        elif r < 0.7:  # Japan
            num = self.pick(["03-%s-%s" % (d(4), d(4)), "+81-3-%s-%s" % (d(4), d(4)), "06-%s-%s" % (d(4), d(4)),
                             "090-%s-%s" % (d(4), d(4)), "+81 (0)3 %s %s" % (d(4), d(4))])
        elif r < 0.8:  # Singapore, Hong Kong, Australia
            num = self.pick(["+65 %s %s" % (d(4), d(4)), "+65-%s-%s" % (d(4), d(4)), "+852 %s %s" % (d(4), d(4)),
                             "(852) %s-%s" % (d(4), d(4)), "+61 2 %s %s" % (d(4), d(4)), "(02) %s %s" % (d(4), d(4)),
                             "+61 4%s %s %s" % (d(2), d(3), d(3)), "04%s %s %s" % (d(2), d(3), d(3))])
        else:  # anything else that looks like a number
            groups = [d(self.r.randint(2, 4)) for _ in range(self.r.randint(2, 4))]
            num = self.pick(["+", "", "", "00"]) + self.pick([" ", "-", ".", " "]).join(groups)
        if self.chance(0.12):
            num += self.pick([" ext. ", " Ext ", " x", " ext ", "-", " ext."]) + d(self.r.randint(2, 4))
        if self.chance(0.05):
            num += self.pick(["/", " / ", "~"]) + d(self.r.randint(1, 2))
        return num

    def phone_line(self):
        kind = self.pick(["tel", "tel", "mob", "fax"])
        line = (self.label(kind) if self.chance(0.75) else "") + self.phone()
        if self.chance(0.25):
            kind = self.pick(["tel", "mob", "fax"])
            line += self.pick(["  ", " | ", "   ", " / ", "; ", " · "]) + self.label(kind) + self.phone()
        return line

    def words(self):
        n = self.r.randint(1, 7)
        ws = []
        for _ in range(n):
            w = self.proper() if self.chance(0.3) else self.word()
            if self.chance(0.1):
                w = w.capitalize()
            ws.append(w)
        line = ""
        for i, w in enumerate(ws):
            line += w
            if i < n - 1:
                line += self.pick([" ", " ", " ", " ", ", ", " & ", " - ", "; ", " / ", ". ", " | "])
        if self.chance(0.2):
            line += self.pick([".", "!", "?", ":", "...", ")", "™", "®", "©"])
        if self.chance(0.1):
            line = self.pick(['"%s"', "'%s'", "(%s)", "[%s]", "<%s>", "*%s*", "“%s”", "‘%s’"]) % line
        if self.chance(0.15):
            line = line.upper()
        return line

    def random_chars(self):
        pool = string.ascii_letters + string.digits + string.punctuation + "  " * 6 \
            + "éüöäñçàèß©®°·€£¥×。、"
        n = self.r.randint(1, 30)
        s = "".join(self.r.choice(pool) for _ in range(n)).strip()
        return s or self.pick(string.ascii_letters)

    def digits_line(self):
        r = self.r.random()
        d = self.digits
        if r < 0.2:
            return "%s-%s-%s" % (d(4), self.pick(["%02d" % self.r.randint(1, 12)]), "%02d" % self.r.randint(1, 31))
        if r < 0.35:
            return self.pick(["No. ", "No.", "#", "ID: ", "Ref. ", "Reg. No. ", "P.O. Box "]) + d(self.r.randint(2, 9))
        if r < 0.5:
            return self.pick(["$", "US$", "€", "£", "¥", "RMB "]) + "{:,}".format(self.r.randint(1, 999999)) + \
                   self.pick(["", ".00", ".%s" % d(2)])
        if r < 0.62:
            return "%02d:%02d%s%02d:%02d" % (self.r.randint(7, 12), self.pick([0, 30]),
                                             self.pick(["-", " - ", "–", "~"]),
                                           self.r.randint(13, 22), self.pick([0, 30]))
        if r < 0.75:
            shape = self.pick(["%s%%", "%s x %s", "%s*%s", "%s/%s", "%s+%s=%s", "[%s]", "<%s>"])
            return shape.replace("%s", "{}").format(
                *[d(self.r.randint(1, 4)) for _ in range(3)])
        return " ".join(d(self.r.randint(1, 6)) for _ in range(self.r.randint(1, 6)))

    def pinyin_line(self):
        return " ".join(self.pinyin_given() for _ in range(self.r.randint(1, 4)))

    def combo(self):
        a, b = self.r.sample([self.person, self.title, self.phone_line, self.email, self.url, self.company], 2)
        return a() + self.pick([" | ", "  ", " · ", " / ", ", ", "   ", " - "]) + b()

    # --- lines mixing ideographs and Latin runs -------------------------
    def mixed(self):
        r = self.r.random()
        colon = self.pick(FULLWIDTH_COLONS)
        if r < 0.35:
            latin = self.pick([self.phone, self.email, self.url, self.phone, self.digits_line])()
            return self.pick(CN_LABELS) + colon + latin
        if r < 0.55:  # Chinese address with its numbers and postcode
            s = self.hanzi_run(2, 4) + self.pick(CN_PLACE_TAILS[:3]) \
                + self.hanzi_run(2, 3) + self.pick(CN_PLACE_TAILS[1:3])
            s += str(self.r.randint(1, 999)) + "号"
            if self.chance(0.5):
                s += self.pick(["", " "]) + self.pick(["A", "B", "C", ""]) + str(self.r.randint(1, 40)) \
                    + self.pick(["层", "楼", "F", "室"])
            if self.chance(0.4):
                s += self.pick([" ", "，", "  "]) + self.pick(["邮编：", "", "邮编"]) + self.digits(6)
            return s
        if r < 0.7:  # a name or company in both scripts
            cn = self.hanzi_run(2, 3) if self.chance(0.5) else self.hanzi_run(2, 6) + self.pick(CN_COMPANY_TAILS)
            en = self.person() if len(cn) <= 3 else self.company()
            return self.pick(["%s %s", "%s  %s", "%s（%s）", "%s(%s)", "%s / %s"]) % (cn, en)
        if r < 0.8:  # ideographs with numbers and marks between them
            parts = []
            for _ in range(self.r.randint(2, 4)):
                parts.append(self.hanzi_run(1, 4))
                marks = ["，", "。", "、", "（", "）", "：", "；", "·"]
                parts.append(self.pick([self.digits(self.r.randint(1, 4)), self.pick(marks),
                                        self.word(), "-", " "]))
            return "".join(parts).strip()
        if r < 0.9:
            return self.hanzi_run(2, 6) + self.pick(["", " "]) + self.pick([self.title, self.person, self.company])()
        return self.hanzi_run(1, 12)

    def line(self, mixed_share=0.0):
        if mixed_share and self.chance(mixed_share):
            return self.mixed()
        kind = self.r.choices(self.kinds, weights=self.weights)[0]
        text = kind()
        if self.chance(0.1):  # typographic forms the reader must fold
            text = text.replace("'", "’").replace(" - ", " – ")
        return " ".join(text.split()) if self.chance(0.7) else text
