/*
 * Answers the Obtain exports from the records a run left in the engine. The static asserts make
 * the library's field types equal the public ones, so a host's field type is compared with a
 * record's type directly. Every lookup scans the records in order. Find picks the first record of
 * the type whose chosen list is long enough for the index, so a later record of the same type can
 * answer an index the first one lacks. Text lookups zero the host buffer first and return the unit
 * count even when the buffer is too short, so a caller can size its buffer from the count.
 */
#include "api/FieldResult.h"

#include <cstring>

#include "fields/base/FieldRecord.h"

// Records carry the library's field types; hosts ask with the public ones.
static_assert(kFieldName == KX_FIELD_NAME && kFieldTitle == KX_FIELD_TITLE &&
                  kFieldMobile == KX_FIELD_MOBILE && kFieldCompany == KX_FIELD_COMPANY &&
                  kFieldAddress == KX_FIELD_ADDRESS && kFieldPhone == KX_FIELD_TELEPHONE &&
                  kFieldFax == KX_FIELD_FAX && kFieldEmail == KX_FIELD_EMAIL &&
                  kFieldWebsite == KX_FIELD_WEBSITE && kFieldPostcode == KX_FIELD_POSTCODE,
              "reported field types");
// Field types used only inside the library have to match too, because the stored records carry
// them.
static_assert(kFieldDepartment == KX_FIELD_DEPARTMENT &&
                  kFieldDepartmentOrCompany == KX_FIELD_DEPARTMENT_OR_COMPANY &&
                  kFieldOther == KX_FIELD_OTHER && kFieldNameEN == KX_FIELD_ENGLISH_NAME &&
                  kFieldCompanyEN == KX_FIELD_ENGLISH_COMPANY &&
                  kFieldAddressEN == KX_FIELD_ENGLISH_ADDRESS &&
                  kFieldTitleEN == KX_FIELD_ENGLISH_TITLE &&
                  kFieldDepartmentEN == KX_FIELD_ENGLISH_DEPARTMENT && kFieldNone == KX_FIELD_NONE,
              "field types used inside");

void ZeroHostBuffer(KXChar *buffer, int length) {
    // The byte count is computed in size_t, so a large length cannot overflow an int product.
    if (buffer && length > 0) std::memset(buffer, 0, static_cast<size_t>(length) * sizeof(KXChar));
}

const FieldResult *CResultStore::Find(int fieldType, int index, Holds what) const {
    // Indices are compared unsigned, so a negative index never matches.
    auto idx = static_cast<unsigned>(index);
    for (const FieldResult &r : results_) {
        if (r.fieldType != fieldType) continue;
        // The kind of data asked for decides which list the index must fit: a record with two
        // texts and one rectangle answers text index 1 but not rectangle index 1.
        size_t n = what == Holds::Text ? r.texts.size()
                   : what == Holds::Rect ? r.rects.size()
                                         : r.charBoxes.size();
        if (idx < n) return &r;
    }
    return nullptr;
}

int CResultStore::ResultCount(int fieldType) const {
    // Counts only the texts of the first record of the type, which may be 0 (for example after
    // StoreFields clears a lone field). -1 means the template has no record of the type.
    for (const FieldResult &r : results_)
        if (r.fieldType == fieldType) return static_cast<int>(r.texts.size());
    return -1;
}

int CResultStore::FieldName(int fieldType, KXChar *buffer, int length) const {
    ZeroHostBuffer(buffer, length);
    for (const FieldResult &r : results_) {
        if (r.fieldType != fieldType) continue;
        // Bounded by the fixed 20-unit array. With length == n the name fills the buffer with no
        // terminator; with a larger length the earlier zeroing supplies one.
        int n = static_cast<int>(KxLength(r.fieldName, FieldResult::kNameUnits));
        if (buffer && length >= n) std::memcpy(buffer, r.fieldName, n * sizeof(KXChar));
        return n;
    }
    return -1;
}

int CResultStore::RecogResult(int fieldType, int index, KXChar *buffer, int length) const {
    ZeroHostBuffer(buffer, length);
    const FieldResult *r = Find(fieldType, index, Holds::Text);
    if (!r) return -1;
    const KXString &text = r->texts[static_cast<size_t>(index)];
    int n = static_cast<int>(text.size());
    // With length == n the text would lose its terminator: write nothing.
    if (buffer && length > n) std::memcpy(buffer, text.c_str(), (n + 1) * sizeof(KXChar));
    return n;
}

int CResultStore::ResultPosition(int fieldType, int index, int *left, int *right, int *top,
                                 int *bottom) const {
    const FieldResult *r = Find(fieldType, index, Holds::Rect);
    if (!r) return -1;
    const PixelRect &rc = r->rects[static_cast<size_t>(index)];
    // Any output pointer may be null and is then left out.
    if (left) *left = rc.left;
    if (right) *right = rc.right;
    if (top) *top = rc.top;
    if (bottom) *bottom = rc.bottom;
    return 0;
}

int CResultStore::CharCount(int fieldType, int index) const {
    const FieldResult *r = Find(fieldType, index, Holds::Boxes);
    // The number of character boxes stored for that text.
    return r ? static_cast<int>(r->charBoxes[static_cast<size_t>(index)].size()) : -1;
}

int CResultStore::CharPosition(int fieldType, int index, int charIndex, int *left, int *right,
                               int *top, int *bottom) const {
    const FieldResult *r = Find(fieldType, index, Holds::Boxes);
    if (!r) return -1;
    const auto &boxes = r->charBoxes[static_cast<size_t>(index)];
    // As in Find, a negative charIndex compares as a large unsigned value and gets -1.
    if (static_cast<unsigned>(charIndex) >= boxes.size()) return -1;
    const PixelRect &rc = boxes[static_cast<size_t>(charIndex)];
    if (left) *left = rc.left;
    if (right) *right = rc.right;
    if (top) *top = rc.top;
    if (bottom) *bottom = rc.bottom;
    return 0;
}
