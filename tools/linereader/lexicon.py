"""Word lists the text generator draws from.

Everything here is either typed in (short closed lists: titles, legal forms,
street kinds, phone label spellings) or read from Debian's word lists, so the
generated lines never depend on any card we measure on.
"""
import functools
import os
import string

from alphabet import CLASS_OF

READABLE = set(CLASS_OF) - set(string.punctuation + " ")
WORD_LISTS = ("/usr/share/dict/american-english", "/usr/share/dict/british-english")

# Pinyin syllables that commonly make up Chinese given names, and common
# surnames, so romanised names look like the ones printed on cards.
PINYIN_SURNAMES = """Wang Li Zhang Liu Chen Yang Huang Zhao Wu Zhou Xu Sun Ma Zhu Hu Guo He
Gao Lin Luo Zheng Liang Xie Song Tang Han Feng Deng Cao Peng Zeng Xiao Tian Dong Yuan Pan
Yu Jiang Cai Du Ye Cheng Wei Su Lu Ding Ren Shen Yao Jin Qiu Fan Fang Shi Dai Jia Xia Qian
Fu Tan Lei Hou Meng Long Kong Bai Cui Kang Mao Qin Yin Gu Hao Xiong Ouyang Sima Zhuge""".split()
PINYIN_GIVEN = """an bin bo chao chen cheng chun dan dong fang fei feng gang guo hai hao
hong hua hui jia jian jiang jie jin jing jun kai lan lei li liang lin ling long mei ming na
nan ning peng ping qi qian qiang qing rong rui shan sheng shu song tao ting wei wen xia
xian xiang xiao xin xing xiu xu xuan xue yan yang yi ying yong yu yuan yue yun ze zhen
zheng zhi zhong zhou zhu zi""".split()

# A few CJK-romanised surnames of other countries met on cards in the region.
OTHER_ASIAN_SURNAMES = """Tanaka Suzuki Takahashi Watanabe Ito Yamamoto Nakamura Kobayashi
Sato Kato Yoshida Yamada Kim Lee Park Choi Jung Kang Cho Yoon Nguyen Tran Pham Le Hoang Tan
Lim Ng Ong Goh Teo Chua Koh Wong Chan Cheung Leung Lau Ho Tsang Kwok""".split()

TITLE_ROLES = """Manager Director Engineer Consultant Analyst Designer Architect Officer
Specialist Coordinator Assistant Executive Representative Advisor Associate Partner
Administrator Developer Accountant Supervisor Technician Scientist Researcher Editor
Producer Planner Strategist Lead Counsel Attorney Auditor Buyer Agent Broker Controller
Secretary Professor Lecturer Principal Founder Owner Chairman President Treasurer""".split()
TITLE_SENIORITY = ["Senior", "Junior", "Chief", "Principal", "Lead", "Assistant", "Associate",
                   "Deputy", "Executive", "General", "Regional", "Global", "Acting", "Staff"]
TITLE_AREAS = """Sales Marketing Finance Operations Engineering Software Product Business
Development Human Resources Legal Compliance Procurement Logistics Design Research Quality
Customer Service Technology Data Security Investment Strategy Communications Public Relations
Supply Chain Manufacturing Accounts Project Brand Digital Media Risk Treasury Tax Audit
International Trade Export Import Channel Partnerships Information Systems""".split()
CHIEF_OFFICERS = ["CEO", "CFO", "CTO", "COO", "CIO", "CMO", "VP", "SVP", "EVP", "GM", "MD",
                  "Chief Executive Officer", "Chief Financial Officer", "Chief Technology Officer",
                  "Chief Operating Officer", "Chief Marketing Officer", "Vice President",
                  "Senior Vice President", "Managing Director", "General Manager",
                  "Board Director", "Chairman of the Board", "Co-Founder", "Founder & CEO",
                  "Partner", "Managing Partner", "Ph.D.", "MBA", "CPA", "P.Eng.", "Esq."]

LEGAL_FORMS = ["Inc.", "LLC", "L.L.C.", "Ltd.", "Ltd", "Limited", "plc", "PLC", "Pte. Ltd.",
               "Pte Ltd", "Pty Ltd", "Pty. Ltd.", "GmbH", "GmbH & Co. KG", "AG", "KG", "S.A.",
               "SA", "S.A.S.", "SARL", "S.r.l.", "S.p.A.", "B.V.", "N.V.", "Co.", "Co., Ltd.",
               "Corp.", "Corporation", "Company", "LLP", "LP", "K.K.", "Co., Ltd", "Sdn. Bhd.",
               "Sdn Bhd", "Oy", "AB", "A/S", "AS", "S.L.", "Group", "Holdings", "(HK) Limited",
               "International", "Incorporated"]
COMPANY_NOUNS = """Technologies Technology Solutions Systems Trading Industries Consulting
Partners Capital Logistics Electronics Software Networks Media Design Engineering Foods
Pharmaceuticals Energy Materials Instruments Machinery Investment Holdings Ventures Labs
Studio Services Resources Development Imports Exports Manufacturing Textiles Chemicals
Properties Realty Securities Insurance Finance Bank Motors Automation Robotics Biotech
Healthcare Medical Education Travel Hospitality Printing Packaging Apparel Associates
Enterprises Global Pacific Asia Atlantic Digital Data Cloud Semiconductor Optics""".split()
COMPANY_ADJ = """Global United Pacific Golden Silver Blue Green Red Bright Smart First Great
New Royal Eastern Western Northern Southern Grand Prime Star Sun Dragon Phoenix Oak Maple
Summit Apex Nova Delta Alpha Omega Orient China Sino Euro Trans Inter Advanced Modern
Precision Creative Dynamic Integrated Strategic Universal Allied""".split()

STREET_KINDS_EN = ["Street", "St.", "St", "Road", "Rd.", "Rd", "Avenue", "Ave.", "Ave",
                   "Boulevard", "Blvd.", "Lane", "Ln.", "Drive", "Dr.", "Way", "Court", "Ct.",
                   "Place", "Pl.", "Parkway", "Pkwy", "Highway", "Hwy", "Terrace", "Square",
                   "Crescent", "Close", "Circle", "Trail", "Row", "Walk", "Hill", "Gardens"]
US_STATES = """AL AK AZ AR CA CO CT DE FL GA HI ID IL IN IA KS KY LA ME MD MA MI MN MS MO MT
NE NV NH NJ NM NY NC ND OH OK OR PA RI SC SD TN TX UT VT VA WA WV WI WY DC""".split()
CA_PROVINCES = ["ON", "QC", "BC", "AB", "MB", "SK", "NS", "NB", "NL", "PE"]
AU_STATES = ["NSW", "VIC", "QLD", "WA", "SA", "TAS", "ACT", "NT"]
UK_TOWNS = ["London", "Manchester", "Birmingham", "Leeds", "Glasgow", "Edinburgh", "Bristol",
            "Cambridge", "Oxford", "Reading", "Cardiff", "Belfast", "Liverpool", "Sheffield"]
DE_CITIES = ["Berlin", "München", "Hamburg", "Köln", "Frankfurt am Main", "Stuttgart",
             "Düsseldorf", "Leipzig", "Dresden", "Nürnberg", "Bremen", "Hannover"]
DE_STREETS = ["straße", "strasse", "str.", "weg", "allee", "platz", "ring", "gasse", "damm"]
FR_CITIES = ["Paris", "Lyon", "Marseille", "Toulouse", "Nice", "Nantes", "Strasbourg",
             "Montpellier", "Bordeaux", "Lille", "Rennes", "Genève", "Lausanne"]
FR_STREETS = ["rue", "avenue", "boulevard", "place", "quai", "allée", "chemin", "impasse"]
JP_CITIES = ["Tokyo", "Osaka", "Yokohama", "Nagoya", "Kyoto", "Kobe", "Fukuoka", "Sapporo"]
JP_WARDS = ["Minato-ku", "Chiyoda-ku", "Chuo-ku", "Shibuya-ku", "Shinjuku-ku", "Kita-ku",
            "Naka-ku", "Higashi-ku", "Nishi-ku", "Meguro-ku", "Setagaya-ku", "Koto-ku"]
CN_CITIES = ["Beijing", "Shanghai", "Guangzhou", "Shenzhen", "Hangzhou", "Nanjing", "Wuhan",
             "Chengdu", "Tianjin", "Suzhou", "Xiamen", "Qingdao", "Dalian", "Xi'an",
             "Chongqing", "Ningbo", "Changsha", "Zhengzhou", "Kunming", "Shenyang"]
CN_DISTRICTS = ["Chaoyang", "Haidian", "Dongcheng", "Xicheng", "Pudong New", "Huangpu",
                "Xuhui", "Jing'an", "Tianhe", "Futian", "Nanshan", "Luohu", "Xihu", "Binjiang",
                "Gulou", "Jiangning", "Wuchang", "Jinjiang", "Heping", "Siming", "Shinan"]
CN_ROAD_KINDS = ["Road", "Rd.", "Street", "Avenue", "Lu", "Jie", "Dajie", "East Road",
                 "West Road", "North Road", "South Road", "Middle Road"]
SG_AREAS = ["Raffles Place", "Marina Boulevard", "Orchard Road", "Shenton Way", "Cecil Street",
            "Robinson Road", "Anson Road", "Jurong East", "Tampines", "Changi Business Park"]
COUNTRIES = ["USA", "U.S.A.", "United States", "UK", "United Kingdom", "Canada", "Australia",
             "Singapore", "Germany", "France", "Japan", "China", "P.R. China", "P.R.C.",
             "Hong Kong", "Taiwan", "Korea", "Switzerland", "Netherlands", "Italy", "Spain"]

TLDS = ["com", "com", "com", "net", "org", "cn", "com.cn", "net.cn", "co.uk", "org.uk", "de",
        "fr", "jp", "co.jp", "com.sg", "com.au", "ca", "io", "co", "biz", "info", "hk",
        "com.hk", "us", "eu", "ch", "nl", "it", "es", "tw", "com.tw", "kr", "in", "asia"]
MAIL_HOSTS = ["gmail.com", "163.com", "126.com", "qq.com", "yahoo.com", "hotmail.com",
              "outlook.com", "sina.com", "sohu.com", "foxmail.com", "aliyun.com", "icloud.com",
              "yahoo.com.cn", "live.com", "msn.com"]

PHONE_LABELS = {
    "tel": ["Tel", "TEL", "T", "Phone", "Ph", "P", "Telephone", "Office", "Direct", "Dir",
            "O", "Tel.", "Phone No.", "DID", "Hotline"],
    "mob": ["Mob", "Mobile", "M", "Cell", "C", "Mob.", "MP", "HP", "Handphone", "Cellphone"],
    "fax": ["Fax", "F", "FAX", "Facsimile", "Fax."],
}
OTHER_LABELS = {
    "mail": ["E", "Email", "E-mail", "EMAIL", "E-Mail", "Mail", "e"],
    "web": ["W", "Web", "Website", "URL", "Http", "Homepage", "Site"],
    "addr": ["A", "Add", "Add.", "Addr", "Address", "ADD", "Adr"],
    "post": ["Zip", "Zip Code", "P.C.", "Post Code", "Postcode", "PC", "P.O. Box"],
}
LABEL_SEPARATORS = [": ", ":", " ", " | ", "| ", ". ", " : ", " - ", " / ", "："]


@functools.lru_cache(maxsize=None)
def dictionary_words():
    """(lowercase words, capitalised words) from the Debian word lists, sorted
    so the generator's choices depend only on the seed."""
    lower, upper = set(), set()
    for path in WORD_LISTS:
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            for line in f:
                w = line.strip()
                # Only words the reader has classes for (no apostrophes, no Å).
                if not w or len(w) > 14 or not set(w) <= READABLE:
                    continue
                if w[0].isupper() and w[1:].islower():
                    upper.add(w)
                elif w.islower():
                    lower.add(w)
    if not lower:
        raise RuntimeError("no word list found: install wamerican (and wbritish)")
    return sorted(lower), sorted(upper)
