#include "fields/repair/PhoneNumberSplitter.h"

namespace {

const KXChar kExt[] = {u'e', u'x', u't'};

struct Segment {
    size_t start;  // index of the '/' that opens it
    size_t end;    // index of the closing '/' or 'e', or the last index when open
    bool open;     // ran to the end of the token (last character included)
    size_t Length() const { return end - start; }
    bool Long() const { return Length() > 7; }
};

// Segments run from a '/' to the next '/' or 'e'; a '/' closing one opens the
// next, an 'e' closes it and the search for a further '/' starts again.
std::vector<Segment> FindSegments(const KXString &t) {
    std::vector<Segment> segs;
    size_t i = t.find(u'/');
    while (i != KXString::npos && i < t.size()) {
        size_t j = i + 1;
        while (j < t.size() && t[j] != u'/' && t[j] != u'e') ++j;
        if (j >= t.size()) {
            segs.push_back({i, t.size() - 1, true});
            break;
        }
        segs.push_back({i, j, false});
        i = t[j] == u'/' ? j : t.find(u'/', j + 1);
    }
    return segs;
}

void Append(std::vector<KXString> &out, KXString &buffer) {
    if (!buffer.empty()) out.push_back(buffer);
    buffer.clear();
}

}  // namespace

std::vector<KXString> CPhoneNumberSplitter::Tokenise(const KXChar *text, bool &hasSlash) {
    std::vector<KXString> tokens;
    KXString token;
    hasSlash = false;
    auto push = [&token](KXChar c) {
        if (token.size() < kMaxUnits) token.push_back(c);
    };
    for (const KXChar *p = text; *p; ++p) {
        KXChar c = *p;
        if (c == u' ') {
            tokens.push_back(token);
            token.clear();
        } else if (c == u'-') {
            // An area-code dash goes; a dash after a full number starts an extension.
            if (OpensExtension(token.size()))
                for (KXChar e : kExt) push(e);
        } else {
            if (c == u'/') hasSlash = true;
            push(c);
        }
    }
    tokens.push_back(token);
    return tokens;
}

void CPhoneNumberSplitter::SplitAlternatives(const KXString &t, std::vector<KXString> &out) {
    std::vector<Segment> segs = FindSegments(t);
    if (segs.empty()) {
        out.push_back(t);
        return;
    }
    // Role of every index: the segment it opens, lies inside or closes.
    std::vector<int> opens(t.size(), -1), inside(t.size(), -1), closes(t.size(), -1);
    for (size_t k = 0; k < segs.size(); ++k) {
        const Segment &g = segs[k];
        opens[g.start] = static_cast<int>(k);
        size_t last = g.open ? g.end : g.end - 1;
        for (size_t i = g.start + 1; i <= last && i < t.size(); ++i) inside[i] = static_cast<int>(k);
        if (!g.open) closes[g.end] = static_cast<int>(k);
    }
    KXString buffer;
    for (size_t i = 0; i < t.size(); ++i) {
        if (closes[i] >= 0) {
            // A full number followed by an extension goes on; any other end
            // closes the number.
            if (t[i] == u'e' && buffer.size() > 6) {
                buffer.push_back(u'e');
                continue;
            }
            Append(out, buffer);
            if (t[i] == u'e') continue;
        }
        if (opens[i] >= 0) {
            const Segment &g = segs[static_cast<size_t>(opens[i])];
            // Only a full alternative number starts an entry of its own.
            if (g.Long()) Append(out, buffer);
            if (g.open && g.end == i) Append(out, buffer);
            continue;
        }
        if (inside[i] >= 0) {
            const Segment &g = segs[static_cast<size_t>(inside[i])];
            if (g.Long()) buffer.push_back(t[i]);  // short alternatives are dropped
            if (g.open && g.end == i) Append(out, buffer);
            continue;
        }
        buffer.push_back(t[i]);
    }
    if (buffer.size() >= 7) out.push_back(buffer);
}

std::vector<KXString> CPhoneNumberSplitter::Split(const KXChar *text) {
    std::vector<KXString> out;
    if (!text) return out;
    bool hasSlash = false;
    std::vector<KXString> tokens = Tokenise(text, hasSlash);
    if (!hasSlash) return tokens;
    for (const KXString &token : tokens) SplitAlternatives(token, out);
    return out;
}
