/*
 * karvex.h - public C interface of the Karvex business-card reader.
 *
 * Calling pattern:
 *   InitKarvex(source, dataDir)          once; 0 = ready
 *   RecogImage(path, templateId)         or RecogMemory(...); 0 = run completed
 *   ObtainResultCount / ObtainRecogResult / ObtainResultPosition /
 *   ObtainCharCount / ObtainCharPosition per field type KX_FIELD_NAME ..
 *   KX_FIELD_POSTCODE
 *   FreeKarvex()                         last
 *
 * All text is UTF-16 (KXChar); every buffer length is counted in UTF-16 code
 * units. The host owns every buffer it passes; the library keeps no pointer to
 * a host buffer after a call returns and never writes more code units than the
 * length the host gives. Every function except ObtainVersionInfo answers -1
 * when no engine exists (before InitKarvex or after FreeKarvex); DetectSideLine
 * and CheckPicIsClearKX answer 0 then. Calls must come from one thread at a
 * time.
 */
#ifndef KARVEX_H
#define KARVEX_H

#if defined(_WIN32) && !defined(_WIN64)
#define KXAPI __stdcall
#else
#define KXAPI
#endif

#if defined(_WIN32)
#include <wchar.h>
typedef wchar_t KXChar;
#elif defined(__cplusplus) && __cplusplus >= 201103L
typedef char16_t KXChar;
#else
#include <stdint.h>
typedef uint_least16_t KXChar; /* same size and representation as char16_t */
#endif

#if defined(_WIN32)
/* Karvex.dll exports through its module-definition file (undecorated names at
 * fixed ordinals); hosts link the import library or use GetProcAddress. */
#define KXEXPORT
#else
#define KXEXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Capture sources accepted by InitKarvex. */
#define KX_SOURCE_SCANNER 0      /* desktop scanner */
#define KX_SOURCE_DESKTOP_CAMERA 1
#define KX_SOURCE_PHONE_CAMERA 10
#define KX_SOURCE_GUIDE_FRAME 11 /* phone camera with an on-screen guide frame */
#define KX_SOURCE_SERVER 12      /* server receiving phone pictures */

/*
 * Field types taken by ObtainResultCount, ObtainRecogResult, ObtainFieldName,
 * ObtainResultPosition, ObtainCharCount and ObtainCharPosition. A run reports
 * KX_FIELD_NAME .. KX_FIELD_POSTCODE (0..9): English names, companies,
 * addresses and titles under their Chinese types, departments and other lines
 * not at all; the other types name what the library tells apart inside.
 */
#define KX_FIELD_NAME 0
#define KX_FIELD_TITLE 1
#define KX_FIELD_MOBILE 2
#define KX_FIELD_COMPANY 3
#define KX_FIELD_ADDRESS 4
#define KX_FIELD_TELEPHONE 5
#define KX_FIELD_FAX 6
#define KX_FIELD_EMAIL 7
#define KX_FIELD_WEBSITE 8
#define KX_FIELD_POSTCODE 9
#define KX_FIELD_DEPARTMENT 10
#define KX_FIELD_DEPARTMENT_OR_COMPANY 11
#define KX_FIELD_OTHER 12
#define KX_FIELD_ENGLISH_NAME 13
#define KX_FIELD_ENGLISH_COMPANY 14
#define KX_FIELD_ENGLISH_ADDRESS 15
#define KX_FIELD_ENGLISH_TITLE 16
#define KX_FIELD_ENGLISH_DEPARTMENT 17
#define KX_FIELD_NONE 18 /* a line of no field */

/* Longest data directory InitKarvex accepts, in code units without the
 * terminator (one more is needed when a separator must be appended). */
#define KX_MAX_DATA_DIR 1022
/* Longest save path SetSaveImagePath accepts, in code units. */
#define KX_MAX_SAVE_PATH 255

/*
 * Creates the engine for a capture source (one of KX_SOURCE_*) and reads the
 * data directory (dictionaries, Address.txt). dataDir may be NULL or empty:
 * the folder of the host executable is used. A separator is appended when
 * missing. Returns 0 when ready (also when already initialised: a repeated call
 * changes nothing), 1 for an unsupported source or a data directory longer
 * than KX_MAX_DATA_DIR code units (refused, nothing stored).
 */
KXEXPORT int KXAPI InitKarvex(int captureSource, const KXChar *dataDir);

/* Frees the engine, its templates, results and recognisers. Safe to call
 * twice or without InitKarvex. */
KXEXPORT void KXAPI FreeKarvex(void);

/*
 * Copies the version text ("Karvex SDK 2.3.2.6") into buffer without a
 * terminator when length is at least its length n; otherwise zeroes the first
 * length code units. Returns n either way. Works without an engine.
 */
KXEXPORT int KXAPI ObtainVersionInfo(KXChar *buffer, int length);

/*
 * Sets the folder or file path the templates' image-saving step writes to.
 * Returns 0; -1 without an engine. A NULL path or one longer than
 * KX_MAX_SAVE_PATH code units is refused: nothing changes and -1 is returned.
 */
KXEXPORT int KXAPI SetSaveImagePath(const KXChar *path);

/* Sets the guide frame (pixels of the camera frame) used by DetectSideLine.
 * Returns 0; -1 without an engine. */
KXEXPORT int KXAPI SetCardROI(int left, int top, int right, int bottom);

/*
 * Recognises a card image file with template templateId (0..3; 1 and 2
 * Chinese, 3 English). Returns 0 when the run completed, 1 when the engine is
 * not initialised or the file cannot be read, -1 without an engine.
 */
KXEXPORT int KXAPI RecogImage(const KXChar *imagePath, int templateId);

/*
 * Recognises a pixel buffer: rows top first, each padded to a multiple of 4
 * bytes; bitsPerPixel 8 (gray, 0 black) or 24 (blue, green, red). Returns as
 * RecogImage.
 */
KXEXPORT int KXAPI RecogMemory(const unsigned char *pixels, int width, int height,
                              int bitsPerPixel, int templateId);

/*
 * Copies result `index` of field `fieldType` (one of KX_FIELD_NAME ..
 * KX_FIELD_POSTCODE). The first `length` code units of buffer are zeroed first. Returns the text
 * length n; the text and its terminator are copied only when length > n.
 * Returns -1 when there is no such result. Use a buffer of 500 code units.
 */
KXEXPORT int KXAPI ObtainRecogResult(int fieldType, int index, KXChar *buffer, int length);

/* Copies the display name of a field type ("姓名", ...) into buffer when it
 * fits (the buffer is zeroed first). Returns the name length or -1. */
KXEXPORT int KXAPI ObtainFieldName(int fieldType, KXChar *buffer, int length);

/* Number of results of a field type from the last run, or -1. */
KXEXPORT int KXAPI ObtainResultCount(int fieldType);

/* Writes the rectangle of the line that result `index` was read from (pixels
 * of the preprocessed card) in the order left, right, top, bottom. Returns 0,
 * or -1 when not found (nothing written). */
KXEXPORT int KXAPI ObtainResultPosition(int fieldType, int index, int *left, int *right,
                                       int *top, int *bottom);

/* Number of character boxes of result `index`, or -1. */
KXEXPORT int KXAPI ObtainCharCount(int fieldType, int index);

/* Writes the box of one character of result `index` (left, right, top,
 * bottom). Returns 0, or -1 when not found (nothing written). */
KXEXPORT int KXAPI ObtainCharPosition(int fieldType, int index, int charIndex, int *left,
                                     int *right, int *top, int *bottom);

/*
 * Looks for the card's edges in a camera frame near the guide frame set with
 * SetCardROI. bitsPerPixel 8, 24, or 12 (NV21: the luminance plane is read as
 * 8-bit). The four angle pointers are reserved and not written. Returns 1 when
 * the card was found, 0 otherwise (also without an engine).
 */
KXEXPORT int KXAPI DetectSideLine(const unsigned char *pixels, int width, int height,
                                 int bitsPerPixel, float *leftAngle, float *topAngle,
                                 float *rightAngle, float *bottomAngle);

/* Straightens the card found by the last DetectSideLine and recognises it.
 * pixelFormat 8, 24 or 12. Returns as RecogMemory, 2 for another format. */
KXEXPORT int KXAPI RecogSideLineImage(const unsigned char *pixels, int width, int height,
                                     int pixelFormat, int templateId);

/* Corners of the last detected card in frame pixels, in the card's upright
 * orientation: top-left (x0, y0), top-right, bottom-left, bottom-right; all 0
 * when the last detection failed. Returns 0, -1 without an engine. */
KXEXPORT int KXAPI GetSideLinePos(int *x0, int *y0, int *x1, int *y1, int *x2, int *y2,
                                 int *x3, int *y3);

/* Sharpness test of a frame inside the detected card. Returns 1 when sharp
 * enough, 0 when not (also without an engine). */
KXEXPORT int KXAPI CheckPicIsClearKX(const unsigned char *pixels, int width, int height,
                                    int bitsPerPixel);

/*
 * Splits a text holding several telephone numbers into single numbers, kept
 * until the next call or FreeKarvex. Only `text` is read; the other two
 * arguments are reserved. Returns 0, or -1 without an engine or for a NULL
 * text (the stored list is then left as it was).
 */
KXEXPORT int KXAPI SplitPhoneNumber(int reserved1, const KXChar *text, int reserved2);

/* Number of numbers stored by the last SplitPhoneNumber, or -1. */
KXEXPORT int KXAPI ObtainPhoneNumberCount(void);

/*
 * Zeroes the first length code units of buffer, then copies number `index`
 * when its length L is at most length (no terminator when L == length).
 * Returns L, so a short buffer learns the size it needs; 0 for an index
 * outside the list; -1 without an engine.
 */
KXEXPORT int KXAPI ObtainOnePhoneNumber(int index, KXChar *buffer, int length);

#ifdef __cplusplus
}
#endif

#endif /* KARVEX_H */
