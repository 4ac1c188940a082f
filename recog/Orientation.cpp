/*
 * Decides whether a line is upside down by reading each box twice with one fixed recogniser
 * setting: once in the normal image and once at its half-turned place in the turned image. A pair
 * is dropped when either read fails or either first code is in the ambiguous list. The remaining
 * pairs vote by how far each first distance stands ahead of its second, either weighted or by a
 * strict majority.
 */
#include "recog/Orientation.h"

#include <cstring>

#include "platform/CharClasses.h"
#include "recog/RecognizerFacade.h"

namespace {

const char16_t kAmbiguous[] = u"016789<>OoSsUuNnIiZzHXxLTPpDd{}()EWMwm\\/";

bool IsAmbiguous(uint16_t code) {
    for (const char16_t *p = kAmbiguous; *p; ++p)
        if (*p == code) return true;
    return false;
}

// Applies the setting before each read, and counts a read only if it succeeds with a first code
// that is neither 0 nor rejected.
bool ReadBox(CRecognizerFacade &recognizers, RecognizerSetting &setting, const CRawImage &img,
             const PixelRect &box, CharResult &result) {
    RecogRequest request;
    request.box = box;
    request.rows = img.rows;
    request.bitsPerPixel = img.bitsPerPixel;
    request.width = img.width;
    request.height = img.height;
    recognizers.Apply(setting);
    return recognizers.RecognizeChar(request, result) == kRecogSucceeded && result.codes[0] != 0 &&
           result.codes[0] != kRejectedCode;
}

// 1 - first distance / second distance: how clearly the reading stands out.
double Margin(const CharResult &r) {
    // Without a usable second candidate the margin is 0, which never passes the 0.2 threshold;
    // distances 300 and 500 give 0.4.
    if (r.codes[1] == 0 || r.distances[1] == 0) return 0.0;
    return 1.0 - static_cast<double>(r.distances[0]) / r.distances[1];
}

}  // namespace

int IsUpsideDown(CRecognizerFacade &recognizers, const CRawImage &normal, const CRawImage &turned,
                 const std::vector<PixelRect> &boxes, bool &upsideDown, OrientationVote vote) {
    upsideDown = false;
    // Boxes are mirrored using normal's size, so both images must be 8-bit and match in size.
    if (normal.IsEmpty() || turned.IsEmpty() || normal.width != turned.width ||
        normal.height != turned.height || normal.bitsPerPixel != 8 || turned.bitsPerPixel != 8)
        return kRecogFailed;
    RecognizerSetting setting;
    setting.engineType = 1;
    setting.subtype = 12;
    setting.range = 511;
    setting.flags = 1;
    if (recognizers.EnsureLoaded(setting) != kRecogSucceeded) return kRecogFailed;

    int normalWins = 0, turnedWins = 0, pairs = 0;
    for (const PixelRect &box : boxes) {
        if (box.Width() <= 0 || box.Height() <= 0) continue;
        const PixelRect mirrored = box.HalfTurned(normal.width, normal.height);
        CharResult n, t;
        if (!ReadBox(recognizers, setting, normal, box, n) ||
            !ReadBox(recognizers, setting, turned, mirrored, t))
            continue;
        if (IsAmbiguous(n.codes[0]) || IsAmbiguous(t.codes[0])) continue;
        ++pairs;
        if (vote == OrientationVote::kWeighted) {
            int dn = n.distances[0], dt = t.distances[0];
            // A pair is dropped only when both first distances exceed 20000.
            if (!(dn < 20001 || dt <= 20000)) continue;
            // The closer reading wins only with a margin above 0.2, and ties go to normal. A
            // winner that is not a letter or digit adds 2.
            if (dt < dn && Margin(t) > 0.2)
                turnedWins += IsLetterOrDigit(t.codes[0]) ? 1 : 2;
            else if (dt >= dn && Margin(n) > 0.2)
                normalWins += IsLetterOrDigit(n.codes[0]) ? 1 : 2;
        } else {
            // Readings other than letters, digits and ideographs get a margin of 0, so they cannot
            // win.
            bool nCounts = IsLetterOrDigit(n.codes[0]) || IsIdeograph(n.codes[0]);
            bool tCounts = IsLetterOrDigit(t.codes[0]) || IsIdeograph(t.codes[0]);
            double mn = nCounts ? Margin(n) : 0.0, mt = tCounts ? Margin(t) : 0.0;
            if (mt > mn && mt > 0.2) ++turnedWins;
            else if (mn > mt && mn > 0.2) ++normalWins;
        }
    }
    if (vote == OrientationVote::kWeighted) {
        upsideDown = turnedWins > normalWins;
    } else {
        // Six pairs with 4 turned wins and 0 normal wins turn the line, while 4 against 1 does
        // not, because 4 < 5.
        upsideDown = pairs > 4 && turnedWins > 3 && turnedWins >= 5 * normalWins;
    }
    return kRecogSucceeded;
}
